// The page's side of the browser host (engine/platform/browser/web_host.h), run before the game:
// the data folder in IndexedDB (with a journal in localStorage for the moments IndexedDB cannot
// finish in, and one tab as its writer), the back button, files dropped or picked, downloads of exports,
// audio started by the first touch.
var Module = typeof Module !== "undefined" ? Module : {};
(function () {
  var DATA = "/data";
  var JOURNAL = "tessera-journal";   // localStorage: the data files changed since the last stored sync
  var LOCK = "tessera-writer";       // Web Locks: the one tab that writes the data folder
  var SYNC_DELAY_MS = 100;   // after the last write; the game's own autosave waits about a second
  var RETRY_MS = 2000;       // while the browser refuses to store
  var STALL_MS = 1000;       // a sync unanswered by then counts as failed, so the notice shows within 2 s
  var LOAD_WAIT_MS = 4000;   // a start whose storage does not answer goes on without it
  var changed = {};          // data paths changed since the last stored sync
  var inFlight = null;       // the paths the running sync stores
  var syncing = false, timer = null, attempt = 0, watching = false;
  var writer = false;        // this tab holds the lock and its storage answered at the start
  var problem = "", reported = null, hostReady = false;
  var call = function (name, types, args) {
    try { Module.ccall(name, null, types, args); } catch (e) { console.error("tessera: " + name + ": " + e); }
  };
  // What the player is told about the browser's storage ("" = nothing wrong), once the game runs.
  function setProblem(text) {
    problem = text;
    if (!hostReady || reported === problem) return;
    reported = problem;
    if (problem) console.log("browser storage: " + problem);
    call("tessera_web_storage_problem", ["string"], [problem]);
  }
  Module.hostReady = function () { hostReady = true; setProblem(problem); };

  function errName(err) {
    return (err && (err.name || (err.target && err.target.error && err.target.error.name))) || String(err);
  }
  function schedule(ms) {
    if (timer === null) timer = setTimeout(function () { timer = null; sync(); }, ms);
  }

  // ---- the journal: kept synchronously, so a page gone before IndexedDB answered loses nothing
  function toBase64(bytes) {
    var s = "";
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function fromBase64(text) {
    var s = atob(text), bytes = new Uint8Array(s.length);
    for (var i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
    return bytes;
  }
  function writeJournal() {
    if (!writer) return;
    var paths = Object.keys(Object.assign({}, inFlight || {}, changed));
    var started = performance.now();
    try {
      if (!paths.length) { localStorage.removeItem(JOURNAL); return; }
      var files = {};
      paths.forEach(function (p) {
        var st = null;
        try { st = FS.stat(p); } catch (e) {}
        files[p] = !st ? null : FS.isDir(st.mode) ? { dir: true } : { data: toBase64(FS.readFile(p)) };
      });
      var text = JSON.stringify({ version: 1, files: files });
      localStorage.setItem(JOURNAL, text);
      Module.journalBytes = text.length;
    } catch (e) {
      console.log("browser storage: the journal could not be kept (" + errName(e) + ")");
    }
    Module.lastJournalMs = performance.now() - started;
  }
  // Puts the journal's files into the folder just loaded, before the game reads it; they stay in
  // the journal until a sync has stored them.
  function applyJournal() {
    var raw = null, j = null;
    try { raw = localStorage.getItem(JOURNAL); } catch (e) {}
    if (!raw) return 0;
    try { j = JSON.parse(raw); } catch (e) {}
    if (!j || j.version !== 1 || !j.files) {
      console.log("browser storage: the journal is unreadable and is dropped");
      try { localStorage.removeItem(JOURNAL); } catch (e) {}
      return 0;
    }
    var paths = Object.keys(j.files).filter(inData).sort();
    paths.forEach(function (p) {
      var e = j.files[p];
      try {
        if (e && e.dir) FS.mkdirTree(p);
        else if (e && typeof e.data === "string") {
          FS.mkdirTree(p.substring(0, p.lastIndexOf("/")));
          FS.writeFile(p, fromBase64(e.data));
        }
      } catch (err) { console.log("browser storage: " + p + " could not be restored from the journal (" + errName(err) + ")"); }
    });
    paths.slice().reverse().forEach(function (p) {
      if (j.files[p]) return;
      try {
        var st = FS.stat(p);
        if (FS.isDir(st.mode)) FS.rmdir(p); else FS.unlink(p);
      } catch (e) {}
    });
    paths.forEach(function (p) { changed[p] = true; });
    return paths.length;
  }

  // ---- IndexedDB through IDBFS, with every way it can fail reported (emscripten's own handlers
  // lose the error and never hear of an aborted transaction, which is how a full quota shows).
  function openDB(name, callback) {
    var db = IDBFS.dbs[name];
    if (db) return callback(null, db);
    var req;
    try { req = IDBFS.indexedDB().open(name, IDBFS.DB_VERSION); } catch (e) { return callback(e); }
    if (!req) return callback(new Error("IndexedDB cannot be opened"));
    req.onupgradeneeded = function (e) {
      var up = e.target.result, t = e.target.transaction;
      var store = up.objectStoreNames.contains(IDBFS.DB_STORE_NAME) ? t.objectStore(IDBFS.DB_STORE_NAME) : up.createObjectStore(IDBFS.DB_STORE_NAME);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    req.onsuccess = function () {
      var opened = req.result;
      // Closed under us (storage cleared, the browser shutting down): the next sync opens again.
      opened.onclose = function () { if (IDBFS.dbs[name] === opened) delete IDBFS.dbs[name]; };
      IDBFS.dbs[name] = opened;
      callback(null, opened);
    };
    req.onerror = function (e) { e.preventDefault(); callback(req.error || new Error("IndexedDB cannot be opened")); };
  }
  function remoteSet(mount, callback) {
    openDB(mount.mountpoint, function (err, db) {
      if (err) return callback(err);
      var entries = {}, t;
      try { t = db.transaction([IDBFS.DB_STORE_NAME], "readonly"); } catch (e) { delete IDBFS.dbs[mount.mountpoint]; return callback(e); }
      var ended = false, end = function (e, v) { if (!ended) { ended = true; callback(e, v); } };
      t.onerror = function (e) { e.preventDefault(); end(t.error || e.target.error || new Error("reading failed")); };
      t.onabort = function () { end(t.error || new DOMException("reading was aborted", "AbortError")); };
      var req = t.objectStore(IDBFS.DB_STORE_NAME).index("timestamp").openKeyCursor();
      req.onsuccess = function (event) {
        var cursor = event.target.result;
        if (!cursor) return end(null, { type: "remote", db: db, entries: entries });
        entries[cursor.primaryKey] = { timestamp: cursor.key };
        cursor.continue();
      };
    });
  }
  var loadAbandoned = false;
  function reconcile(src, dst, callback) {
    var create = [], remove = [];
    Object.keys(src.entries).forEach(function (key) {
      var e = src.entries[key], e2 = dst.entries[key];
      if (!e2 || e.timestamp.getTime() !== e2.timestamp.getTime()) create.push(key);
    });
    Object.keys(dst.entries).forEach(function (key) { if (!src.entries[key]) remove.push(key); });
    if (!create.length && !remove.length) return callback(null);
    var local = dst.type === "local", db = local ? src.db : dst.db, t;
    try { t = db.transaction([IDBFS.DB_STORE_NAME], "readwrite"); } catch (e) { delete IDBFS.dbs[DATA]; return callback(e); }
    var store = t.objectStore(IDBFS.DB_STORE_NAME);
    var ended = false, end = function (e) { if (!ended) { ended = true; callback(e); } };
    var fail = function (e) { end(e || new Error("storing failed")); try { t.abort(); } catch (x) {} };
    t.onerror = function (e) { end(t.error || (e.target && e.target.error) || new Error("a request failed")); };
    t.onabort = function () { end(t.error || new DOMException("the transaction was aborted", "AbortError")); };
    t.oncomplete = function () { end(null); };
    var done = function (e) { if (e) fail(e); };
    try {
      create.sort().forEach(function (path) {
        if (local) {
          var req = store.get(path);
          req.onsuccess = function () { if (!loadAbandoned) IDBFS.storeLocalEntry(path, req.result, done); };
        } else {
          IDBFS.loadLocalEntry(path, function (e, entry) { if (e) return fail(e); store.put(entry, path); });
        }
      });
      remove.sort().reverse().forEach(function (path) {
        if (local) { if (!loadAbandoned) IDBFS.removeLocalEntry(path, done); } else store.delete(path);
      });
    } catch (e) {
      fail(e);
    }
  }

  // Writes MEMFS's data folder through to IndexedDB; one sync at a time, another after it if the
  // folder changed meanwhile. A failure gives its files back for the next try and tells the player.
  function sync() {
    if (!writer || !watching) return;
    if (syncing) { schedule(SYNC_DELAY_MS); return; }
    if (!Object.keys(changed).length) return;
    writeJournal();
    inFlight = changed;
    changed = {};
    syncing = true;
    var id = ++attempt, started = performance.now();
    var stall = setTimeout(function () { finish(new DOMException("no answer", "TimeoutError")); }, STALL_MS);
    function finish(err) {
      if (id !== attempt || !syncing) return;
      clearTimeout(stall);
      syncing = false;
      Module.lastSyncMs = performance.now() - started;
      var stored = inFlight;
      inFlight = null;
      if (err) {
        for (var p in stored) changed[p] = true;
        var name = errName(err);
        console.log("browser storage: the data folder could not be stored (" + name + ")");
        setProblem(name === "QuotaExceededError" ? "the browser's storage is full"
                 : name === "TimeoutError" ? "the browser's storage does not answer"
                 : "the browser's storage refuses to save (" + name + ")");
        schedule(RETRY_MS);
        return;
      }
      Module.syncs = (Module.syncs || 0) + 1;
      setProblem("");
      writeJournal();
      if (Object.keys(changed).length) schedule(SYNC_DELAY_MS);
    }
    FS.syncfs(false, function (err) { finish(err); });
  }
  Module.syncDataNow = sync;
  Module.storageState = function () {
    return { dirty: Object.keys(changed).length > 0, syncing: syncing, problem: problem, syncs: Module.syncs || 0, writer: writer };
  };
  // The page is going or may be discarded: the game saves as on a phone's pause, the journal
  // keeps it synchronously, and a sync starts.
  function leaving() {
    if (hostReady) call("tessera_web_page_shown", ["number"], [0]);
    writeJournal();
    sync();
  }

  function inData(path) { return typeof path === "string" && (path === DATA || path.indexOf(DATA + "/") === 0); }
  function touched(path) {
    if (!inData(path)) return;
    changed[path] = true;
    schedule(SYNC_DELAY_MS);
  }
  // An export written outside the data folder (the game renames a finished file into place) is
  // handed to the browser as a download.
  function exported(path) {
    if (inData(path) || !/\/tessera-[^\/]*\.(png|gif|tessera)$/i.test(path)) return;
    try {
      var bytes = FS.readFile(path);
      var type = /\.gif$/i.test(path) ? "image/gif" : /\.png$/i.test(path) ? "image/png" : "application/octet-stream";
      var url = URL.createObjectURL(new Blob([bytes], { type: type }));
      var a = document.createElement("a");
      a.href = url;
      a.download = path.substring(path.lastIndexOf("/") + 1);
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
      Module.downloads = (Module.downloads || []).concat([a.download]);
    } catch (e) {
      console.error("tessera: the export " + path + " could not be downloaded: " + e);
    }
  }

  function watchWrites() {
    var wrap = function (name, pathOf) {
      var orig = FS[name];
      FS[name] = function () {
        var r = orig.apply(FS, arguments);
        var p = pathOf.apply(null, arguments);
        if (Array.isArray(p)) p.forEach(touched); else touched(p);
        return r;
      };
    };
    var streamPath = function (stream) { return stream && stream.path; };
    wrap("write", streamPath);
    wrap("ftruncate", function (fd) { var s = FS.getStream(fd); return s && s.path; });
    wrap("truncate", function (p) { return typeof p === "string" ? p : null; });
    wrap("unlink", function (p) { return p; });
    wrap("rmdir", function (p) { return p; });
    wrap("mkdir", function (p) { return p; });
    var rename = FS.rename;
    FS.rename = function (from, to) {
      var r = rename.apply(FS, arguments);
      touched(from);
      touched(to);
      exported(to);
      return r;
    };
  }

  // A phone's density-3 screen has 2.25 times the pixels of density 2, and drawing them costs a
  // phone more than its frame (a pinch: p95 1.8-2.7x density 1's, against 1x at density 2, in
  // Chromium slowed 4x); at density 2 text and cells are still drawn at their size and sharp.
  var MAX_DENSITY = 2;
  var realDensity = Object.getOwnPropertyDescriptor(window, "devicePixelRatio");
  if (realDensity && realDensity.get) {
    Object.defineProperty(window, "devicePixelRatio", {
      configurable: true,
      get: function () { return Math.min(MAX_DENSITY, realDensity.get.call(window)); }
    });
  }

  // The renderer redraws only what changed since the last frame, so the canvas must keep its
  // picture between frames; WebGL clears it after every frame unless told otherwise.
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attrs) {
    if (/^(webgl|webgl2|experimental-webgl)$/.test(type)) {
      attrs = Object.assign({}, attrs || {}, { preserveDrawingBuffer: true });
    }
    return getContext.call(this, type, attrs);
  };

  // ---- one writer: the tab holding the lock loads and stores the folder; another tab waits and
  // offers to take over (the holder then saves, hands over, and stops writing).
  var channel = typeof BroadcastChannel !== "undefined" ? new BroadcastChannel("tessera") : null;
  var holding = false;
  function hold(then) {
    holding = true;
    writer = true;
    then();
    return new Promise(function () {});  // kept for the page's life, or until another tab takes it
  }
  function lost() {
    if (!holding) return;
    holding = false;
    leaving();
    // What this tab still does is never stored: the other tab goes on from the journal.
    writer = false;
    changed = {};
    if (channel) channel.postMessage("handed");
    console.log("browser storage: the game is now played in another tab; this tab stores nothing more");
    panel("Tessera is now open in another tab, which keeps your progress.", "Play here", function () {
      // Back here: the other tab hands over, then this page starts again from what it stored.
      panel("Taking over from the other tab…");
      navigator.locks.request(LOCK, { steal: true }, function () {
        return new Promise(function (resolve) { handedOver(function () { resolve(); location.reload(); }); });
      });
    });
  }
  // Calls then once the tab that held the lock says it has saved, or after 1.5 s (it may be gone).
  function handedOver(then) {
    var wait = setTimeout(go, 1500);
    function go() { if (channel) channel.onmessage = null; clearTimeout(wait); then(); }
    if (channel) channel.onmessage = function (m) { if (m.data === "handed") go(); };
  }
  function takeOver(then) {
    panel("Taking over from the other tab…");
    navigator.locks.request(LOCK, { steal: true }, function () {
      return hold(function () { handedOver(function () { panel(null); then(); }); });
    }).then(null, lost);
  }
  function becomeWriter(then) {
    if (!navigator.locks) { writer = true; return then(); }  // an engine without locks plays as one tab
    navigator.locks.request(LOCK, { ifAvailable: true }, function (lock) {
      if (lock) return hold(then);
      console.log("browser storage: the game is open in another tab");
      panel("Tessera is open in another tab. Playing here closes it there; your progress comes along.", "Play here",
            function () { takeOver(then); });
    }).then(null, lost);
  }
  // A notice over the page with one button, or none (text null).
  function panel(text, button, onClick) {
    var el = document.getElementById("tessera-panel");
    if (!text) { if (el) el.remove(); return; }
    if (!el) {
      el = document.createElement("div");
      el.id = "tessera-panel";
      document.body.appendChild(el);
    }
    el.textContent = "";
    var p = document.createElement("p");
    p.textContent = text;
    el.appendChild(p);
    if (button) {
      var b = document.createElement("button");
      b.id = "tessera-panel-button";
      b.textContent = button;
      b.addEventListener("click", onClick);
      el.appendChild(b);
    }
    var status = document.getElementById("status");
    if (status) status.style.display = "none";
  }

  function load() {
    var started = performance.now(), over = false;
    var giveUp = setTimeout(function () {
      if (over) return;
      over = true;
      loadAbandoned = true;
      // Never write over saved progress it could not read.
      writer = false;
      setProblem("the browser's storage does not answer; this visit is played without saving");
      begin();
    }, LOAD_WAIT_MS);
    FS.syncfs(true, function (err) {
      if (over) return;
      over = true;
      clearTimeout(giveUp);
      Module.loadSyncMs = performance.now() - started;
      if (err) {
        writer = false;
        setProblem("the browser's storage cannot be read (" + errName(err) + "); this visit is played without saving");
      } else {
        var n = applyJournal();
        if (n) console.log("browser storage: " + n + " changes of the last visit restored from the journal");
      }
      begin();
    });
  }
  function begin() {
    watchWrites();
    watching = true;
    schedule(SYNC_DELAY_MS);
    Module.removeRunDependency("tessera-data");
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    IDBFS.getRemoteSet = remoteSet;
    IDBFS.reconcile = reconcile;
    FS.mkdir("/tmp/picked");
    Module.addRunDependency("tessera-data");
    becomeWriter(load);
  });

  // The game was asked to quit ("Exit the game? Yes"): its progress is saved; a page cannot close
  // a tab it did not open, so it says the tab may be closed, and offers to play on.
  Module.onQuit = function () {
    leaving();
    try { window.close(); } catch (e) {}
    panel("Your progress is saved. You can close this tab.", "Play again", function () { location.reload(); });
  };

  // ---- the page
  function onReady(f) {
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", f); else f();
  }
  onReady(function () {
    // The browser's back button is the phone's back key: one history entry is kept ahead of it.
    history.replaceState({ tessera: "base" }, "");
    history.pushState({ tessera: "game" }, "");
    window.addEventListener("popstate", function () {
      history.pushState({ tessera: "game" }, "");
      call("tessera_web_back", [], []);
    });

    // Browsers start audio only after a gesture, and not all on the same one (WebKit honours
    // touchend and click, not touchstart): every kind resumes it, and the page keeps listening
    // until an audio context runs (the game may make its context after the first touch).
    var gestures = ["touchstart", "touchend", "pointerdown", "pointerup", "click", "keydown"];
    var resumeAudio = function () {
      var ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (!ctx) return;
      var done = function () {
        if (ctx.state !== "running") return;
        gestures.forEach(function (t) { window.removeEventListener(t, resumeAudio, true); });
      };
      if (ctx.state === "suspended") ctx.resume().then(done, function () {}); else done();
    };
    gestures.forEach(function (t) { window.addEventListener(t, resumeAudio, true); });

    // A hidden page may be discarded without another event, so hidden counts as leaving.
    window.addEventListener("pagehide", leaving);
    window.addEventListener("pageshow", function (e) { if (e.persisted && hostReady) call("tessera_web_page_shown", ["number"], [1]); });
    document.addEventListener("visibilitychange", function () {
      if (document.visibilityState === "hidden") leaving();
      else if (hostReady) call("tessera_web_page_shown", ["number"], [1]);
    });

    // A picture of one's own: dropped on the page, or picked with the import control. A browser's
    // wasm memory never shrinks, so a picture too large to decode is refused from its header
    // (a phone's 12-megapixel photo still passes).
    var MAX_IMPORT_PIXELS = 4096 * 3072;
    var imageSize = function (b) {
      if (b.length >= 24 && b[0] === 0x89 && b[1] === 0x50 && b[12] === 0x49 && b[13] === 0x48) {
        var v = new DataView(b.buffer, b.byteOffset);
        return [v.getUint32(16), v.getUint32(20)];
      }
      if (b.length >= 4 && b[0] === 0xff && b[1] === 0xd8) {
        // JPEG: the frame header (SOFn, not DHT/JPG/DAC) gives height then width.
        for (var i = 2; i + 9 < b.length;) {
          if (b[i] !== 0xff) return null;
          var m = b[i + 1], len = (b[i + 2] << 8) | b[i + 3];
          if (m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc)
            return [(b[i + 7] << 8) | b[i + 8], (b[i + 5] << 8) | b[i + 6]];
          i += 2 + len;
        }
      }
      return null;
    };
    var n = 0;
    var take = function (file) {
      if (!file) return;
      file.arrayBuffer().then(function (buf) {
        var size = imageSize(new Uint8Array(buf));
        if (size && size[0] * size[1] > MAX_IMPORT_PIXELS) {
          console.log("import: " + file.name + " is " + size[0] + "x" + size[1] + " pixels, more than the page can decode; refused");
          panel("This picture is too large to import here (" + size[0] + " × " + size[1] + " pixels; at most about " +
                Math.round(MAX_IMPORT_PIXELS / 1e6) + " million). A smaller copy of it works.", "OK", function () { panel(null); });
          return;
        }
        var safe = file.name.replace(/[^A-Za-z0-9._-]/g, "_").slice(-80) || "picture";
        var path = "/tmp/picked/" + (++n) + "-" + safe;
        FS.writeFile(path, new Uint8Array(buf));
        call("tessera_web_file", ["string"], [path]);
      });
    };
    window.addEventListener("dragover", function (e) { e.preventDefault(); });
    window.addEventListener("drop", function (e) {
      e.preventDefault();
      var files = e.dataTransfer && e.dataTransfer.files;
      if (files) for (var i = 0; i < files.length; ++i) take(files[i]);
    });
    var picker = document.getElementById("pick");
    // The statistics panel's Load: a progress file picked comes to the game as a dropped one.
    Module.pickFile = function () { if (picker) picker.click(); };
    if (picker) picker.addEventListener("change", function () {
      for (var i = 0; i < picker.files.length; ++i) take(picker.files[i]);
      picker.value = "";
    });
  });
})();
