// The page's service worker: keeps every file of one build for offline play, and serves them from
// there first. scripts/web writes the build's version and file list in; a new build is a new
// worker, which fetches the new files, takes over, and drops the old build's copies (the page in
// use keeps what it loaded; the next start gets the new build).
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "tessera-" + VERSION;

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(CACHE)
    .then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});
self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("tessera-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});
self.addEventListener("fetch", (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== "GET" || url.origin !== location.origin) return;
  e.respondWith(caches.open(CACHE).then((c) => c.match(e.request, { ignoreSearch: true })
    .then((hit) => hit || fetch(e.request))));
});
