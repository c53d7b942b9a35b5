// Plays what a phone player does to saved progress in the browser build (headless Chromium, a
// phone-shaped page by touch, the browser's default autoplay policy): leaving the page 150 ms
// after a tap in every way a page can go, the browser's storage failing in each way it can, and
// two tabs of the game at once, and progress carried to another browser in one file. Each case paints
// cells through the page and checks them at the next visit.
//
//   node keep.mjs --build DIR --assets DIR [--shots DIR] [--only leave|faults|tabs|pinch|canvas|exit|offline|backup]
//
// Exit 0 when every check passed.
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith("--") ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const buildDir = path.resolve(args.build || "build/web");
const assetsDir = path.resolve(args.assets || "assets");
const shots = path.resolve(args.shots || path.join(os.tmpdir(), "tessera-keep-shots"));
fs.mkdirSync(shots, { recursive: true });
const only = args.only || "";
let failures = 0;
const log = (...a) => console.log("[keep]", ...a);
function check(ok, what, detail = "") {
  log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ": " + detail : ""}`);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the page's files, served as any static host would
let serving = true;
const types = { ".webmanifest": "application/manifest+json", ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json", ".png": "image/png" };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://x");
  const assets = url.pathname.startsWith("/__assets/");
  const root = assets ? assetsDir : buildDir;
  const file = path.join(root, assets ? decodeURIComponent(url.pathname.slice(10)) : url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname));
  if (!serving || !file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404, { "Content-Type": "text/html" });
    res.end("<p>not here</p>");
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const base = `http://127.0.0.1:${server.address().port}/`;

const chromium = ["chromium", "chromium-browser", "google-chrome"].map((n) => {
  try { return execFileSync("sh", ["-c", `command -v ${n}`]).toString().trim(); } catch { return ""; }
}).find(Boolean);
if (!chromium) throw new Error("no chromium on PATH");
const flags = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"];
if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
async function launch(profile, extra = []) {
  return puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args: [...flags, ...extra], protocolTimeout: 120000 });
}

// ---- IndexedDB made to fail, installed before the page's own scripts. window.__idbFault picks how:
// "abort" every write transaction aborts with no error, "quota" each write succeeds and then its
// transaction aborts over the quota (as Chromium reports a full storage), "request" each put of a
// stored file fails, "hang" nothing answers (opens and transactions), "" works. (Chromium's own
// quota override, DevTools Storage.overrideQuotaForOrigin, let these small writes through here.)
function idbFaults(initial) {
  window.__idbFault = initial;
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function () {
    if (window.__idbFault === "hang") return {};
    return open.apply(this, arguments);
  };
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (names, mode) {
    if (window.__idbFault === "hang") {
      const silent = () => ({});
      const store = { put: silent, get: silent, delete: silent, index: () => ({ openKeyCursor: silent }) };
      return { objectStore: () => store, abort() {} };
    }
    const t = transaction.apply(this, arguments);
    if (mode === "readwrite" && window.__idbFault === "abort") setTimeout(() => { try { t.abort(); } catch {} }, 0);
    // As Chromium reports a full quota: the requests succeed, then the transaction aborts.
    if (mode === "readwrite" && window.__idbFault === "quota") {
      Object.defineProperty(t, "error", { get: () => new DOMException("the quota is exceeded", "QuotaExceededError") });
      t.addEventListener("complete", () => {});
      const store = t.objectStore.bind(t);
      t.objectStore = (n) => {
        const s = store(n);
        const put = s.put.bind(s);
        s.put = (v, k) => { const r = put(v, k); r.addEventListener("success", () => { try { t.abort(); } catch {} }); return r; };
        return s;
      };
    }
    return t;
  };
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (value, key) {
    // add() of a key already there fails asynchronously, as a refused request does.
    if (window.__idbFault === "request") return this.add(value, key);
    return put.apply(this, arguments);
  };
}

class Player {
  constructor(page) {
    this.page = page;
    this.console = [];
    page.on("console", (m) => this.console.push(m.text()));
    page.on("pageerror", (e) => this.console.push("page error: " + e.message));
  }
  async probe(name) {
    return this.page.evaluate((n) => {
      if (!window.Module || !Module.ccall || !window.tesseraStarted) return null;
      try { return JSON.parse(Module.ccall("tessera_web_probe", "string", ["string"], [n])); } catch (e) { return null; }
    }, name).catch(() => null);
  }
  async waitFor(what, f, ms = 30000) {
    const t0 = Date.now();
    for (;;) {
      const v = await f();
      if (v) return v;
      if (Date.now() - t0 > ms) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }
  async scene() { const p = await this.probe("__none__"); return p ? p.scene : null; }
  async visibleObject(name) {
    const p = await this.probe(name);
    return p && p.objects.find((o) => o.x > 0 && o.y > 0 && o.x < phone.width && o.y < phone.height);
  }
  async tap(x, y) { await this.page.touchscreen.tap(x, y); }
  async tapObject(name) {
    const o = await this.waitFor(name, () => this.visibleObject(name));
    await this.tap(o.x, o.y);
  }
  // From the page's load to the picture's board.
  async openPicture(number, { goto = true } = {}) {
    this.chosen = null;
    if (goto) await this.page.goto(base, { waitUntil: "load" });
    const first = await this.waitFor("the first screen", () => this.scene(), 40000);
    if (first !== "MAIN") await this.tapObject("nextBtn");
    const button = await this.waitFor("the picture's button", async () => (await this.scene()) === "MAIN" && this.visibleObject(number), 40000);
    await this.tap(button.x, button.y);
    const where = await this.waitFor("the board or the how-to panel", async () =>
      (await this.scene()) === "LEVEL" ? "LEVEL" : ((await this.probe("howtoPanel")) || { objects: [] }).objects.length ? "howto" : null);
    if (where === "howto") {
      await this.tapObject("close");
      await sleep(600);
      if ((await this.scene()) !== "LEVEL") await this.tapObject(number);
    }
    await this.waitFor("the board", async () => (await this.scene()) === "LEVEL" && (await this.probe("PIXEL_*")).objects.length > 0 &&
      (await this.probe("btn_*")).objects.length > 0);
    await sleep(700);  // the board's entry animation
  }
  async cells() {
    const p = await this.probe("PIXEL_*");
    return new Map(p.objects.map((c) => [c.name.slice(6).replace("_", ","), c]));
  }
  // Chooses the colour of the cell, then taps the cell.
  async paint(key, rgb) {
    const b = (await this.probe("btn_*")).objects.find((o) => o.color && near(o.color, rgb, 0.03));
    // A second touch on the chosen colour would put it down again.
    if (this.chosen !== b.name) {
      await this.tap(b.x, b.y);
      await sleep(400);
      this.chosen = b.name;
    }
    // A touch the page did not pass on (it happens in headless Chromium) is given again.
    for (let i = 0; i < 3; ++i) {
      const c = (await this.cells()).get(key);
      await this.tap(c.x, c.y);
      await sleep(250);
      if (near((await this.cells()).get(key).color, rgb, 0.03)) return;
    }
  }
  async notice() {
    // The storage notice's own labels (other screens have headings too).
    const h = ((await this.probe("heading")) || { objects: [] }).objects.find((o) => /cannot be saved/i.test(o.text || ""));
    if (!h) return "";
    const r = ((await this.probe("reason")) || { objects: [] }).objects.find((o) => /storage|disk/i.test(o.text || ""));
    return h.text + (r ? " " + r.text : "");
  }
  errors() { return this.console.filter((l) => /page error|Aborted|RuntimeError|exception/i.test(l)); }
}
const near = (a, b, tol) => Math.abs(a[0] - b[0]) <= tol && Math.abs(a[1] - b[1]) <= tol && Math.abs(a[2] - b[2]) <= tol;

// The smallest built-in picture the title shows first, and its cells (colour by cell, y from the bottom).
const picture = (() => {
  const n = args.picture || "1";
  const png = fs.readFileSync(path.join(assetsDir, "LEVEL", `${n}.png`));
  return { number: n, w: png.readUInt32BE(16), h: png.readUInt32BE(20) };
})();
async function pictureCells(page) {
  return page.evaluate(async (n) => {
    const img = await createImageBitmap(await (await fetch(`/__assets/LEVEL/${n}.png`)).blob());
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const cells = [];
    for (let y = 0; y < img.height; ++y)
      for (let x = 0; x < img.width; ++x) {
        const i = ((img.height - 1 - y) * img.width + x) * 4;
        if (d[i + 3] > 0) cells.push([`${x},${y}`, [d[i] / 255, d[i + 1] / 255, d[i + 2] / 255]]);
      }
    return cells;
  }, picture.number);
}
// Which of the keys the board shows painted.
async function paintedOf(player, target, keys) {
  const cells = await player.cells();
  return keys.filter((k) => cells.get(k) && near(cells.get(k).color, target.get(k), 0.03));
}

const profiles = [];
function profile() {
  const p = fs.mkdtempSync(path.join(os.tmpdir(), "tessera-keep-"));
  profiles.push(p);
  return p;
}
async function newPlayer(browser, fault) {
  const page = await browser.newPage();
  await page.setViewport(phone);
  if (fault !== undefined) await page.evaluateOnNewDocument(idbFaults, fault);
  return new Player(page);
}

// ---------------------------------------------------------------- leaving 150 ms after a tap
async function leaveCases() {
  const dir = profile();
  let browser = await launch(dir);
  let player = await newPlayer(browser);
  await player.openPicture(picture.number);
  const target = new Map(await pictureCells(player.page));
  const painted = [];
  const unpainted = () => [...target.keys()].filter((k) => !painted.includes(k));
  // Each case: what the page does 150 ms after the tap, and how the player comes back.
  const cases = [
    ["reload", async () => { await player.page.reload({ waitUntil: "load" }); await player.openPicture(picture.number, { goto: false }); }],
    ["close the tab", async () => {
      await player.page.close();
      player = await newPlayer(browser);
      await player.openPicture(picture.number);
    }],
    ["navigate away", async () => {
      await player.page.goto(base + "elsewhere", { waitUntil: "load" });
      await player.openPicture(picture.number);
    }],
    ["hidden, then discarded", async () => {
      // Another tab to the front hides the game's, as a phone's switch to another app does;
      // then the browser is killed without another event.
      const other = await browser.newPage();
      await other.bringToFront();
      const state = await player.page.evaluate(() => document.visibilityState);
      check(state === "hidden", "a tab brought to the front hides the game's", state);
      await sleep(300);
      browser.process().kill("SIGKILL");
      await sleep(300);
      browser = await launch(dir);
      player = await newPlayer(browser);
      await player.openPicture(picture.number);
    }],
  ];
  for (const [name, leave] of cases) {
    if (only && only !== "leave") break;
    const key = unpainted()[0];
    await player.paint(key, target.get(key));
    painted.push(key);
    await sleep(150);
    await leave();
    const kept = await paintedOf(player, target, painted);
    check(kept.length === painted.length, `leaving 150 ms after a tap keeps every cell: ${name}`, `${kept.length} of ${painted.length}`);
  }
  check(player.errors().length === 0, "no script errors while leaving", player.errors().slice(0, 3).join(" | "));
  await browser.close();
}

// ---------------------------------------------------------------- storage faults
async function faultCases() {
  const browser = await launch(profile());
  const player = await newPlayer(browser, "");
  await player.openPicture(picture.number);
  const target = new Map(await pictureCells(player.page));
  const painted = [];
  const nextKey = () => [...target.keys()].find((k) => !painted.includes(k));
  // How the fault is made, and how it is taken away.
  const mode = (m) => (on) => player.page.evaluate((m) => { window.__idbFault = m; }, on ? m : "");
  // How the fault is made (and taken away), and what the player is told.
  const faults = [
    ["an aborted transaction", mode("abort"), /refuses to save/],
    ["a failed request", mode("request"), /refuses to save/],
    ["a full quota", mode("quota"), /storage is full/],
    ["no answer", mode("hang"), /does not answer/],
  ];
  for (const [name, fault, told] of faults) {
    // A first sync stores the file, so a failing request meets a file already stored.
    await sleep(400);
    await fault(true);
    const t0 = Date.now();
    let key = nextKey();
    await player.paint(key, target.get(key));
    painted.push(key);
    // The game saves on its own autosave; a pause saves at once, as the phone's does.
    // (It shows the pause panel then, which the back key closes.)
    await player.page.evaluate(() => {
      Module.ccall("tessera_web_page_shown", null, ["number"], [0]);
      Module.ccall("tessera_web_page_shown", null, ["number"], [1]);
    });
    await sleep(300);
    await player.page.evaluate(() => Module.ccall("tessera_web_back", null, [], []));
    const shown = await player.waitFor("the notice", () => player.notice(), 4000).catch(() => "");
    const after = (Date.now() - t0) / 1000;
    check(/cannot be saved/i.test(shown) && told.test(shown) && !/disk/i.test(shown) && after <= 2.6,
      `${name} shows the storage notice within 2 s`, `${after.toFixed(2)} s: ${shown}`);
    await player.page.screenshot({ path: path.join(shots, `keep-fault-${name.replace(/\W+/g, "-")}.png`) });
    await sleep(500);
    key = nextKey();
    await player.paint(key, target.get(key));
    painted.push(key);
    await sleep(300);
    const onBoard = await paintedOf(player, target, painted.slice(-2));
    check(onBoard.length === 2, `the game plays on through ${name}`, `${painted.slice(-2).join(" ")} painted: ${onBoard.join(" ")}`);
    await fault(false);
    const gone = await player.waitFor("the notice to go", async () => !(await player.notice()), 8000).then(() => true, () => false);
    const stateNow = () => player.page.evaluate(() => Module.storageState());
    const state = await player.waitFor("the folder stored", async () => { const s = await stateNow(); return !s.dirty && !s.syncing && s; }, 5000)
      .catch(stateNow);
    check(gone && !state.dirty && !state.problem, `saving resumes by itself after ${name}`, JSON.stringify(state));
  }
  // Everything painted through the faults is in storage: a fresh tab, with no journal, has it.
  await player.page.evaluate(() => localStorage.removeItem("tessera-journal"));
  await player.page.reload({ waitUntil: "load" });
  await player.openPicture(picture.number, { goto: false });
  const kept = await paintedOf(player, target, painted);
  check(kept.length === painted.length, "what was painted through the faults is stored", `${kept.length} of ${painted.length}`);
  check(player.errors().length === 0, "no script errors through the faults", player.errors().slice(0, 3).join(" | "));
  fs.writeFileSync(path.join(shots, "keep-faults-console.log"), player.console.join("\n") + "\n");

  // A start whose storage never answers goes on without it and says so (the only tab of the game).
  await player.page.close();
  const silent = await newPlayer(browser, "hang");
  const t0 = Date.now();
  await silent.page.goto(base, { waitUntil: "load" });
  const first = await silent.waitFor("the first screen", () => silent.scene(), 20000).catch(() => null);
  const started = (Date.now() - t0) / 1000;
  if (first && first !== "MAIN") await silent.tapObject("nextBtn");
  const said = await silent.waitFor("the notice", () => silent.notice(), 10000).catch(() => "");
  check(first && started <= 8, "a start whose storage never answers goes on without it", `${started.toFixed(1)} s to ${first}`);
  check(/does not answer/i.test(said), "and says so", said);
  await browser.close();
}

// ---------------------------------------------------------------- two tabs
async function tabCases() {
  const browser = await launch(profile());
  const a = await newPlayer(browser);
  await a.openPicture(picture.number);
  const target = new Map(await pictureCells(a.page));
  const keys = [...target.keys()];
  await a.paint(keys[0], target.get(keys[0]));
  await sleep(300);
  // A second tab is told, and plays nothing until it takes over.
  const b = await newPlayer(browser);
  await b.page.goto(base, { waitUntil: "load" });
  const told = await b.waitFor("the other tab's notice", () => b.page.evaluate(() => {
    const p = document.getElementById("tessera-panel");
    return p && document.getElementById("tessera-panel-button") ? p.textContent : null;
  }), 15000).catch(() => "");
  check(/open in another tab/i.test(told), "a second tab says the game is open elsewhere", told);
  check(!(await b.scene()), "the second tab does not start the game beside the first");
  // Back in front, the first tab shows its pause panel (it was hidden): the back key closes it.
  await a.page.bringToFront();
  await sleep(300);
  await a.page.evaluate(() => Module.ccall("tessera_web_back", null, [], []));
  await a.waitFor("the board again", async () => (await a.probe("PIXEL_*")).objects.length > 0, 5000);
  await sleep(400);
  await a.paint(keys[1], target.get(keys[1]));
  await sleep(150);
  // Taking over: the first tab hands over what it painted, and stops writing.
  await b.page.bringToFront();
  await b.page.click("#tessera-panel-button");
  await b.openPicture(picture.number, { goto: false });
  let kept = await paintedOf(b, target, keys.slice(0, 2));
  check(kept.length === 2, "the tab that takes over has everything the first tab painted", `${kept.length} of 2`);
  const handed = await a.waitFor("the first tab's notice", () => a.page.evaluate(() => {
    const p = document.getElementById("tessera-panel");
    return p ? p.textContent : null;
  }), 5000).catch(() => "");
  check(/another tab/i.test(handed), "the first tab says the game went to the other tab", handed);
  await b.paint(keys[2], target.get(keys[2]));
  await sleep(1500);
  // The first tab's game is still there under its notice; whatever it does is not stored.
  await a.page.evaluate(() => Module.ccall("tessera_web_page_shown", null, ["number"], [0]));
  await sleep(1500);
  const c = await newPlayer(browser);
  await b.page.close();
  await c.openPicture(picture.number);
  kept = await paintedOf(c, target, keys.slice(0, 3));
  check(kept.length === 3, "nothing either tab painted is overwritten", `${kept.length} of 3`);
  await browser.close();
}

// ---------------------------------------------------------------- the canvas, with and without WebGL
// The canvas's pixels are what the renderer draws, so the game fills the page at any density.
async function canvasCases() {
  for (const [name, extra] of [["with WebGL", []], ["without WebGL", ["--disable-webgl"]]]) {
    const browser = await launch(profile(), extra);
    const player = await newPlayer(browser);
    // A density-3 phone: drawn at density 2 at most (what a phone affords for each frame).
    await player.page.setViewport({ ...phone, deviceScaleFactor: 3 });
    await player.openPicture(picture.number);
    const p = await player.probe("btn_*");
    const canvas = await player.page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
    check(p.output[0] === canvas[0] && p.output[1] === canvas[1], `the canvas is the size the renderer draws, ${name}`,
      `canvas ${canvas.join("x")}, drawn ${p.output.join("x")}`);
    if (!extra.length) check(canvas[0] === phone.width * 2, "a density-3 page is drawn at density 2", `${canvas[0]} pixels across ${phone.width} CSS px`);
    // The palette at the page's bottom shows its colours where the game says its buttons are.
    const png = path.join(shots, `keep-canvas-${extra.length ? "nowebgl" : "webgl"}.png`);
    await player.page.screenshot({ path: png });
    const seen = await player.page.evaluate(async (buttons, dpr) => {
      const img = await createImageBitmap(await (await fetch(document.getElementById("canvas").toDataURL())).blob());
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      const k = img.width / window.innerWidth;
      return buttons.map((b) => Array.from(g.getImageData(Math.round((b.x - b.w * 0.3) * k), Math.round(b.y * k), 1, 1).data).slice(0, 3).map((v) => v / 255));
    }, p.objects.filter((o) => o.color), phone.deviceScaleFactor);
    const shown = p.objects.filter((o) => o.color).filter((b, i) => near(seen[i], b.color, 0.12)).length;
    check(shown >= Math.ceil(seen.length / 2), `the palette shows where its buttons are, ${name}`, `${shown} of ${seen.length} buttons`);
    await browser.close();
  }
}

// ---------------------------------------------------------------- a pinch whose fingers lift one at a time
async function pinchCases() {
  const browser = await launch(profile());
  const player = await newPlayer(browser);
  await player.openPicture(picture.number);
  const target = new Map(await pictureCells(player.page));
  const first = [...target.keys()][0];
  await player.paint(first, target.get(first));
  // DevTools' touch input lifts all fingers at once, so the page gets touch events of its own
  // making here: the points still down, and the ones that changed.
  const touch = (type, down, changed) => player.page.evaluate((type, down, changed) => {
    const canvas = document.getElementById("canvas");
    const mk = ([x, y, id]) => new Touch({ identifier: id, target: canvas, clientX: x, clientY: y, pageX: x, pageY: y });
    canvas.dispatchEvent(new TouchEvent(type, { touches: down.map(mk), targetTouches: down.map(mk), changedTouches: changed.map(mk),
                                                bubbles: true, cancelable: true }));
  }, type, down, changed);
  for (const [name, lifts, moves] of [["first finger up first", 0, 0], ["second finger up first", 1, 0], ["the last finger moves", 0, 60]]) {
    const cells = [...(await player.cells()).values()];
    const mid = cells.reduce((a, c) => [a[0] + c.x / cells.length, a[1] + c.y / cells.length], [0, 0]);
    const colours = async () => [...(await player.cells()).values()].map((c) => c.color.join()).join(";");
    const before = await colours();
    const w0 = (await player.cells()).get(first).w;
    let a = [mid[0] - 40, mid[1], 0], b = [mid[0] + 40, mid[1], 1];
    await touch("touchstart", [a], [a]);
    await touch("touchstart", [a, b], [b]);
    for (let i = 1; i <= 6; ++i) {
      a = [mid[0] - 40 - 5 * i, mid[1], 0];
      b = [mid[0] + 40 + 5 * i, mid[1], 1];
      await touch("touchmove", [a, b], [a, b]);
      await sleep(40);
    }
    await sleep(200);
    const at = (await player.cells()).get(first);
    check(at.w > w0 * 1.05, `the pinch zooms: ${name}`, `cell ${w0.toFixed(1)} -> ${at.w.toFixed(1)} px`);
    const [gone, stays] = lifts === 0 ? [a, b] : [b, a];
    let last = stays;
    await touch("touchend", [last], [gone]);
    await sleep(600);  // long enough for a held finger to start a stroke
    for (let i = 1; i <= 6 && moves; ++i) {
      last = [last[0], last[1] + moves / 6, last[2]];
      await touch("touchmove", [last], [last]);
      await sleep(40);
    }
    await touch("touchend", [], [last]);
    await sleep(500);
    const after = await colours();
    const now = (await player.cells()).get(first);
    check(after === before && Math.abs(now.x - at.x) < 1 && Math.abs(now.y - at.y) < 1,
      `a pinch ending one finger at a time paints and pans nothing: ${name}`,
      `${after === before ? "no cell" : "a cell"} painted, moved ${(now.y - at.y).toFixed(1)} px`);
  }
  await browser.close();
}

// ---------------------------------------------------------------- exit
// "Exit the game? Yes" in a page that cannot close its tab: saved, told so, and offered to play on.
async function exitCase() {
  const browser = await launch(profile());
  const player = await newPlayer(browser);
  await player.page.goto(base, { waitUntil: "load" });
  if ((await player.waitFor("the first screen", () => player.scene(), 40000)) !== "MAIN") await player.tapObject("nextBtn");
  await player.waitFor("the title", async () => (await player.scene()) === "MAIN" && player.visibleObject(picture.number), 40000);
  // A picture of one's own, dropped on the title, is made a picture of the list (its file created
  // exclusively in the data folder, which the browser's file system can do without hard links).
  const own = fs.readFileSync(path.join(assetsDir, "LEVEL", `${picture.number}.png`)).toString("base64");
  const made = await player.page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    FS.writeFile("/tmp/picked/own.png", bytes);
    Module.ccall("tessera_web_file", null, ["string"], ["/tmp/picked/own.png"]);
    for (let i = 0; i < 60; ++i) {
      await new Promise((r) => setTimeout(r, 100));
      const files = FS.analyzePath("/data/own").exists ? FS.readdir("/data/own").filter((f) => f.endsWith(".png")) : [];
      if (files.length) return files;
    }
    return [];
  }, own);
  check(made.length === 1, "a dropped picture of one's own is imported", made.join(" ") || player.console.filter((l) => /own|import/i.test(l)).slice(-2).join(" | "));
  // One too large to decode (6000 x 6000) is refused from its header: the wasm memory stays as it was.
  const big = path.join(shots, "keep-6000.png");
  if (!fs.existsSync(big)) {
    const crc = (buf) => { let c = ~0; for (const b of buf) { c ^= b; for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1)); } return ~c >>> 0; };
    const chunk = (type, data) => {
      const head = Buffer.alloc(8); head.writeUInt32BE(data.length); head.write(type, 4);
      const tail = Buffer.alloc(4); tail.writeUInt32BE(crc(Buffer.concat([Buffer.from(type), data])));
      return Buffer.concat([head, data, tail]);
    };
    const ihdr = Buffer.alloc(13); ihdr.writeUInt32BE(6000, 0); ihdr.writeUInt32BE(6000, 4); ihdr[8] = 8; ihdr[9] = 2;
    const zlib = await import("node:zlib");
    const idat = zlib.deflateSync(Buffer.alloc((6000 * 3 + 1) * 6000, 0x40), { level: 1 });
    fs.writeFileSync(big, Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", ihdr), chunk("IDAT", idat), chunk("IEND", Buffer.alloc(0))]));
  }
  const heap0 = await player.page.evaluate(() => HEAP8.length);
  await (await player.page.$("#pick")).uploadFile(big);
  const refused = await player.waitFor("the refusal", () => player.page.evaluate(() => {
    const p = document.getElementById("tessera-panel");
    return p ? p.textContent : null;
  }), 15000).catch(() => "");
  await sleep(1500);
  const heap1 = await player.page.evaluate(() => HEAP8.length);
  const ownNow = await player.page.evaluate(() => FS.readdir("/data/own").filter((f) => f.endsWith(".png")).length);
  check(/too large/i.test(refused) && heap1 === heap0 && ownNow === 1, "a picture too large to decode is refused before decoding",
    `${refused.slice(0, 60)}; wasm memory ${heap0 >> 20} -> ${heap1 >> 20} MB`);
  if (refused) await player.page.click("#tessera-panel-button");
  await sleep(500);
  await player.page.evaluate(() => Module.ccall("tessera_web_back", null, [], []));
  await sleep(300);
  if (!(await player.visibleObject("exitYesImg"))) await player.page.evaluate(() => Module.ccall("tessera_web_back", null, [], []));
  await player.tapObject("exitYesImg");
  const said = await player.waitFor("the page's word", () => player.page.evaluate(() => {
    const p = document.getElementById("tessera-panel");
    return p && document.getElementById("tessera-panel-button") ? p.textContent : null;
  }), 5000).catch(() => "");
  check(/close this tab/i.test(said), "Exit's Yes says the tab may be closed", said);
  if (said) {
    await Promise.all([player.page.waitForNavigation({ waitUntil: "load" }), player.page.click("#tessera-panel-button")]);
    const again = await player.waitFor("the first screen again", () => player.scene(), 40000).catch(() => null);
    check(again, "and its button plays on", again || "");
  }
  await browser.close();
}

// ---------------------------------------------------------------- installable, and offline after one visit
async function offlineCase() {
  const served = fs.readdirSync(buildDir, { recursive: true }).filter((f) => fs.statSync(path.join(buildDir, f)).isFile()).sort();
  const leftovers = served.filter((f) => !/^(index\.html|tessera\.(js|wasm|data)|sw\.js|manifest\.webmanifest|icons\/[\w-]+\.png)(\.gz|\.br)?$/.test(f));
  check(leftovers.length === 0, "the served folder holds only what is served", leftovers.slice(0, 6).join(" "));
  const browser = await launch(profile());
  const player = await newPlayer(browser);
  await player.openPicture(picture.number);
  const cdp = await player.page.createCDPSession();
  const manifest = await cdp.send("Page.getAppManifest");
  const data = JSON.parse(manifest.data || "{}");
  check(manifest.errors.length === 0 && data.display === "standalone" && (data.icons || []).some((i) => /maskable/.test(i.purpose || "")),
    "the page has a web app manifest with a maskable icon", manifest.errors.map((e) => e.message).join(" | "));
  const install = await cdp.send("Page.getInstallabilityErrors");
  check(install.installabilityErrors.length === 0, "the page is installable", install.installabilityErrors.map((e) => e.errorId).join(" "));
  await player.waitFor("the worker to keep the files", () => player.page.evaluate(() => !!navigator.serviceWorker.controller), 30000);
  const target = new Map(await pictureCells(player.page));
  const key = [...target.keys()][0];
  await player.paint(key, target.get(key));
  await sleep(300);
  // The network cut: the server stops.
  serving = false;
  server.closeAllConnections();
  await new Promise((r) => server.close(r));
  await player.page.reload({ waitUntil: "load" });
  await player.openPicture(picture.number, { goto: false });
  const kept = await paintedOf(player, target, [key]);
  check(kept.length === 1, "with the network cut after one visit, the page starts and plays", "the painted cell kept");
  const noisy = player.console.filter((l) => /GPU stall|ScriptProcessorNode|pixelList/.test(l));
  log(`console warnings left: ${noisy.length} (${[...new Set(noisy.map((l) => l.slice(0, 40)))].join(" | ")})`);
  await browser.close();
}

// ---------------------------------------------------------------- a measurement, not a test
// The same pinch on the phone page at density 1 and 3 in one run, the CPU slowed 4x as a stand-in
// phone: the page's frame intervals (requestAnimationFrame) and the game's own frame work.
async function measurePinch() {
  const browser = await launch(profile(), args.webgl === "off" ? ["--disable-webgl"] : []);
  const out = { webgl: args.webgl !== "off" };
  for (const dpr of [1, 3]) {
    const page = await browser.newPage();
    await page.setViewport({ ...phone, deviceScaleFactor: dpr });
    const player = new Player(page);
    await player.openPicture(picture.number);
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    const cells = [...(await player.cells()).values()];
    const mid = cells.reduce((a, c) => [a[0] + c.x / cells.length, a[1] + c.y / cells.length], [0, 0]);
    await page.evaluate(() => {
      window.__frames = [];
      let last = performance.now();
      const f = (t) => { window.__frames.push(t - last); last = t; if (window.__rec) requestAnimationFrame(f); };
      window.__rec = true;
      requestAnimationFrame(f);
    });
    const touch = (type, pts) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: pts.map(([x, y], id) => ({ x, y, id })) });
    for (let round = 0; round < 2; ++round) {
      await touch("touchStart", [[mid[0] - 30, mid[1]], [mid[0] + 30, mid[1]]]);
      for (let i = 1; i <= 30; ++i) {
        const d = 30 + 4 * (round ? 30 - i : i);
        await touch("touchMove", [[mid[0] - d, mid[1]], [mid[0] + d, mid[1]]]);
        await sleep(33);
      }
      await touch("touchEnd", []);
      await sleep(300);
    }
    // Only the frames the pinch drew (a still page waits whole display periods).
    const frames = await page.evaluate(() => { window.__rec = false; return window.__frames.slice(2); });
    const work = (await player.probe("__none__")).frameMs;
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    const stat = (a) => { const b = [...a].sort((x, y) => x - y); return { median: +b[b.length >> 1].toFixed(1), p95: +b[Math.floor(b.length * 0.95)].toFixed(1), n: b.length }; };
    out[`density${dpr}`] = { page: stat(frames), game: stat(work) };
    await page.close();
  }
  out.ratioMedian = +(out.density3.page.median / out.density1.page.median).toFixed(2);
  out.ratioP95 = +(out.density3.page.p95 / out.density1.page.p95).toFixed(2);
  log("pinch frames, CPU 4x slower:", JSON.stringify(out));
  await browser.close();
}

// ---------------------------------------------------------------- progress carried in one file
// Painted in one browser, saved to a file from the statistics panel (a real download), loaded by
// the panel's file pick in a browser that never saw the game: the cells are there, and stay after
// the browser is closed; a broken file is refused with the notice and changes nothing.
async function toTitle(player, { goto = true } = {}) {
  if (goto) await player.page.goto(base, { waitUntil: "load" });
  if ((await player.waitFor("the first screen", () => player.scene(), 40000)) !== "MAIN") await player.tapObject("nextBtn");
  await player.waitFor("the title", async () => (await player.scene()) === "MAIN" && player.visibleObject("statsBtn"), 40000);
  await sleep(500);
}
async function pickInStats(player, file) {
  await player.tapObject("statsBtn");
  await player.waitFor("the statistics panel", () => player.visibleObject("loadBtn"), 5000);
  await sleep(300);
  const o = await player.visibleObject("loadBtn");
  const [chooser] = await Promise.all([player.page.waitForFileChooser({ timeout: 10000 }), player.tap(o.x, o.y)]);
  await chooser.accept([file]);
}
async function backupCase() {
  const dl = profile();
  let browser = await launch(profile());
  let player = await newPlayer(browser);
  await player.openPicture(picture.number);
  const target = new Map(await pictureCells(player.page));
  const keys = [...target.keys()].slice(0, 3);
  for (const k of keys) await player.paint(k, target.get(k));
  check((await paintedOf(player, target, keys)).length === 3, "three cells painted before the backup");
  await sleep(1200);
  await toTitle(player);
  const cdp = await player.page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dl });
  await player.tapObject("statsBtn");
  await player.tapObject("saveBtn");
  const file = path.join(dl, "tessera-progress.tessera");
  await player.waitFor("the download", () => fs.existsSync(file) && fs.statSync(file).size > 0, 15000).catch(() => null);
  check(fs.existsSync(file), "Save to a file downloads tessera-progress.tessera", fs.readdirSync(dl).join(" "));
  await browser.close();
  if (!fs.existsSync(file)) return;

  // A fresh profile: nothing painted, then the file picked.
  const fresh = profile();
  browser = await launch(fresh);
  player = await newPlayer(browser);
  await toTitle(player);
  await pickInStats(player, file);
  await player.waitFor("the notice", async () => /added/i.test(((await player.visibleObject("noticeTxt")) || {}).text || ""), 20000)
    .catch(() => null);
  const added = ((await player.visibleObject("noticeTxt")) || {}).text || "";
  check(/progress added/i.test(added), "loading the file says the progress was added", added);
  await sleep(1500);  // the durable path's sync
  await browser.close();
  browser = await launch(fresh);
  player = await newPlayer(browser);
  await player.openPicture(picture.number);
  check((await paintedOf(player, target, keys)).length === 3, "the restored cells are there after the browser is closed and opened",
    `${(await paintedOf(player, target, keys)).length} of 3`);

  // A broken file: refused, told, nothing changed.
  const broken = path.join(dl, "tessera-broken.tessera");
  const bytes = fs.readFileSync(file);
  fs.writeFileSync(broken, Buffer.concat([bytes.subarray(0, Math.floor(bytes.length / 2)), Buffer.from("not the rest")]));
  await toTitle(player);
  await pickInStats(player, broken);
  await player.waitFor("the notice", async () => /cannot be read/i.test(((await player.visibleObject("noticeTxt")) || {}).text || ""), 20000)
    .catch(() => null);
  const told = ((await player.visibleObject("noticeTxt")) || {}).text || "";
  check(/cannot be read/i.test(told), "a broken progress file is refused with the notice", told);
  check(player.console.some((l) => /refused/i.test(l)), "and the log says why", player.console.filter((l) => /progress/i.test(l)).join(" | "));
  await player.openPicture(picture.number);
  check((await paintedOf(player, target, keys)).length === 3, "the broken file changed nothing");
  check(player.errors().length === 0, "no script errors in the backup's round trip", player.errors().slice(0, 3).join(" | "));
  await browser.close();
}

try {
  if (only === "measure-pinch") await measurePinch();
  if (!only || only === "leave") await leaveCases();
  if (!only || only === "faults") await faultCases();
  if (!only || only === "tabs") await tabCases();
  if (!only || only === "pinch") await pinchCases();
  if (!only || only === "canvas") await canvasCases();
  if (!only || only === "exit") await exitCase();
  if (!only || only === "backup") await backupCase();
  // Last: it stops the server.
  if (!only || only === "offline") await offlineCase();
} catch (e) {
  check(false, "the run", e.stack);
}
if (serving) server.close();
for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
