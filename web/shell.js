// The page's side of the browser host (engine/platform/browser/web_host.h), run before the game:
// the data folder in IndexedDB, the back button, files dropped or picked, downloads of exports,
// audio started by the first touch.
var Module = typeof Module !== "undefined" ? Module : {};
(function () {
  var DATA = "/data";
  var SYNC_DELAY_MS = 100;   // after the last write; the game's own autosave waits about a second
  var RETRY_MS = 2000;       // while the browser refuses to store
  var dirty = false, syncing = false, refused = false, timer = null;
  var call = function (name, types, args) {
    try { Module.ccall(name, null, types, args); } catch (e) { console.error("tessera: " + name + ": " + e); }
  };

  function schedule(ms) {
    if (timer === null) timer = setTimeout(function () { timer = null; sync(); }, ms);
  }
  // Writes MEMFS's data folder through to IndexedDB; one sync at a time, another after it if the
  // folder changed meanwhile.
  function sync() {
    if (syncing) { schedule(SYNC_DELAY_MS); return; }
    if (!dirty && !refused) return;
    dirty = false;
    syncing = true;
    var started = performance.now();
    FS.syncfs(false, function (err) {
      syncing = false;
      Module.lastSyncMs = performance.now() - started;
      if (err) {
        var name = (err && (err.name || (err.target && err.target.error && err.target.error.name))) || String(err);
        console.log("browser storage: the data folder could not be stored (" + name + ")");
        dirty = true;
        if (!refused) { refused = true; call("tessera_web_storage_refused", ["number"], [1]); }
        schedule(RETRY_MS);
        return;
      }
      Module.syncs = (Module.syncs || 0) + 1;
      if (refused) { refused = false; call("tessera_web_storage_refused", ["number"], [0]); }
      if (dirty) schedule(SYNC_DELAY_MS);
    });
  }
  Module.syncDataNow = sync;
  Module.storageState = function () { return { dirty: dirty, syncing: syncing, refused: refused, syncs: Module.syncs || 0 }; };

  function inData(path) { return typeof path === "string" && (path === DATA || path.indexOf(DATA + "/") === 0); }
  function touched(path) {
    if (!inData(path)) return;
    dirty = true;
    schedule(SYNC_DELAY_MS);
  }
  // An export written outside the data folder (the game renames a finished file into place) is
  // handed to the browser as a download.
  function exported(path) {
    if (inData(path) || !/\/tessera-[^\/]*\.(png|gif)$/i.test(path)) return;
    try {
      var bytes = FS.readFile(path);
      var type = /\.gif$/i.test(path) ? "image/gif" : "image/png";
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

  // The renderer redraws only what changed since the last frame, so the canvas must keep its
  // picture between frames; WebGL clears it after every frame unless told otherwise.
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attrs) {
    if (/^(webgl|webgl2|experimental-webgl)$/.test(type)) {
      attrs = Object.assign({}, attrs || {}, { preserveDrawingBuffer: true });
    }
    return getContext.call(this, type, attrs);
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    Module.addRunDependency("tessera-data");
    var started = performance.now();
    FS.syncfs(true, function (err) {
      Module.loadSyncMs = performance.now() - started;
      if (err) console.log("browser storage: the saved data could not be read (" + err + "); starting without it");
      watchWrites();
      Module.removeRunDependency("tessera-data");
    });
    FS.mkdir("/tmp/picked");
  });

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

    // Browsers start audio only after a gesture: the first touch, click or key resumes it.
    var resumeAudio = function () {
      var ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (ctx && ctx.state === "suspended") ctx.resume();
      if (!ctx || ctx.state === "running") {
        ["touchstart", "pointerdown", "keydown"].forEach(function (t) { window.removeEventListener(t, resumeAudio, true); });
      }
    };
    ["touchstart", "pointerdown", "keydown"].forEach(function (t) { window.addEventListener(t, resumeAudio, true); });

    // Reload, a closed tab, the back-forward cache: screens save, and the folder is stored at once.
    window.addEventListener("pagehide", function () { call("tessera_web_page_shown", ["number"], [0]); sync(); });
    window.addEventListener("pageshow", function (e) { if (e.persisted) call("tessera_web_page_shown", ["number"], [1]); });
    document.addEventListener("visibilitychange", function () { if (document.visibilityState === "hidden") sync(); });

    // A picture of one's own: dropped on the page, or picked with the import control.
    var n = 0;
    var take = function (file) {
      if (!file) return;
      file.arrayBuffer().then(function (buf) {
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
    if (picker) picker.addEventListener("change", function () {
      for (var i = 0; i < picker.files.length; ++i) take(picker.files[i]);
      picker.value = "";
    });
  });
})();
