// Plays the browser build in headless Chromium, as a player would, through touch (or the mouse)
// on the real page: serves build/web itself on 127.0.0.1, opens it, and checks what the player
// sees. What it looks at comes from the page: screenshots, and the game's own objects (their
// rectangles on the page, colours and texts) through the host's probe.
//
//   node play.mjs --build DIR --assets DIR --viewport phone|wide [--shots DIR] [--report FILE]
//
// Exit 0 when every check passed; otherwise the failed check is printed and the exit is 1.
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith("--") ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const buildDir = path.resolve(args.build || "build/web");
const assetsDir = path.resolve(args.assets || "assets");
const viewportName = args.viewport || "phone";
const shots = path.resolve(args.shots || path.join(buildDir, "test-shots"));
fs.mkdirSync(shots, { recursive: true });
const report = {};
const log = (...a) => console.log(`[${viewportName}]`, ...a);
let failures = 0;
function check(ok, what, detail = "") {
  log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ": " + detail : ""}`);
  if (!ok) failures++;
  return ok;
}
function must(ok, what, detail) {
  if (!check(ok, what, detail)) throw new Error(`stopped: ${what}`);
}

// ---- a static server, as any host of the folder would be
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream", ".png": "image/png" };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://x");
  let file;
  if (url.pathname.startsWith("/__assets/")) file = path.join(assetsDir, decodeURIComponent(url.pathname.slice(10)));
  else file = path.join(buildDir, url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname));
  const root = url.pathname.startsWith("/__assets/") ? assetsDir : buildDir;
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const base = `http://127.0.0.1:${server.address().port}/`;

// ---- the browser
const chromium = (() => {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH");
})();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tessera-chromium-"));
const flags = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--autoplay-policy=no-user-gesture-required"];
if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args: flags, protocolTimeout: 120000 });
const phone = viewportName === "phone";
const viewport = phone ? { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }
                       : { width: 1280, height: 800, deviceScaleFactor: 1, isMobile: false, hasTouch: false };
const page = await browser.newPage();
await page.setViewport(viewport);
const consoleLines = [];
page.on("console", (m) => consoleLines.push(m.text()));
page.on("pageerror", (e) => consoleLines.push("page error: " + e.message));
const cdp = await page.createCDPSession();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function probe(name) {
  return page.evaluate((n) => {
    if (!window.Module || !Module.ccall || !window.tesseraStarted) return null;
    try { return JSON.parse(Module.ccall("tessera_web_probe", "string", ["string"], [n])); } catch (e) { return null; }
  }, name);
}
async function waitFor(what, f, ms = 20000) {
  const t0 = Date.now();
  for (;;) {
    const v = await f();
    if (v) return v;
    if (Date.now() - t0 > ms) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}
const visible = (o) => o.x > 0 && o.y > 0 && o.x < viewport.width && o.y < viewport.height;
async function sceneIs(name) {
  const p = await probe("__none__");
  return p && p.scene === name;
}
// One touch (phone) or click (wide), where the player would put a finger.
async function tap(x, y) {
  if (phone) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}
async function touch(type, points) {
  await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
}
async function tapObject(name, what) {
  const o = await waitFor(what || name, async () => {
    const p = await probe(name);
    return p && p.objects.find(visible);
  });
  await tap(o.x, o.y);
  return o;
}
async function shot(name) {
  const file = path.join(shots, `${viewportName}-${name}.png`);
  await page.screenshot({ path: file });
  return file;
}
// Pixels of the page as the player sees them, for checks of what was drawn.
async function pixels() {
  const png = await page.screenshot({ encoding: "base64" });
  return page.evaluate(async (b64) => {
    const img = await createImageBitmap(await (await fetch("data:image/png;base64," + b64)).blob());
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    window.__shot = { w: img.width, h: img.height, d: Array.from(g.getImageData(0, 0, img.width, img.height).data) };
    return { w: img.width, h: img.height };
  }, png);
}
async function pixelAt(x, y) {
  return page.evaluate((x, y, s) => {
    const S = window.__shot;
    const i = (Math.round(y * s) * S.w + Math.round(x * s)) * 4;
    return [S.d[i], S.d[i + 1], S.d[i + 2]];
  }, x, y, viewport.deviceScaleFactor);
}
async function distinctColours(r) {
  return page.evaluate((r, s) => {
    const S = window.__shot, seen = new Set();
    for (let y = Math.max(0, Math.round(r.y0 * s)); y < Math.min(S.h, Math.round(r.y1 * s)); y += 2)
      for (let x = Math.max(0, Math.round(r.x0 * s)); x < Math.min(S.w, Math.round(r.x1 * s)); x += 2) {
        const i = (y * S.w + x) * 4;
        seen.add((S.d[i] >> 3) << 10 | (S.d[i + 1] >> 3) << 5 | (S.d[i + 2] >> 3));
      }
    return seen.size;
  }, r, viewport.deviceScaleFactor);
}
// The picture's cells as the game's own file has them: colour by cell, y counted from the bottom.
async function pictureCells(n) {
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
        if (d[i + 3] > 0) cells.push({ x, y, rgb: [d[i], d[i + 1], d[i + 2]] });
      }
    return { w: img.width, h: img.height, cells };
  }, n);
}
const near = (a, b, tol = 0.06) => Math.abs(a[0] - b[0]) <= tol && Math.abs(a[1] - b[1]) <= tol && Math.abs(a[2] - b[2]) <= tol;
const rgb01 = (c) => c.map((v) => v / 255);

// The board's cells on the page, by the grid position in their names ("PIXEL_x_y").
async function boardCells() {
  const p = await probe("PIXEL_*");
  if (!p || p.objects.length === 0) return null;
  const byKey = new Map(p.objects.map((c) => [c.name.slice(6).replace("_", ","), c]));
  return { cells: p.objects, byKey };
}

// Opens the game from its first screen to the title list; returns seconds from navigation to the
// list being usable (its buttons drawn and taking touches).
async function openToTitle(reload) {
  const t0 = Date.now();
  if (reload) await page.reload({ waitUntil: "load" });
  else await page.goto(base, { waitUntil: "load" });
  const firstUsable = await waitFor("the first screen", async () => {
    const p = await probe("__none__");
    return p && p.scene ? p.scene : null;
  }, 30000);
  const tFirst = (Date.now() - t0) / 1000;
  if (firstUsable !== "MAIN") await tapObject("nextBtn", "the cross-promotion's next button");
  // Laid out: buttons in view at places of their own (until then they wait parked together).
  await waitFor("the title list", async () => {
    if (!(await sceneIs("MAIN"))) return false;
    const inView = (await probe("btns/")).objects.filter(visible);
    return new Set(inView.map((o) => `${Math.round(o.x)},${Math.round(o.y)}`)).size >= 3;
  }, 40000);
  return { first: tFirst, title: (Date.now() - t0) / 1000, firstScene: firstUsable };
}

try {
  // ---------------------------------------------------------------- title
  const opened = await openToTitle(false);
  report.firstScreenSeconds = opened.first;
  report.titleUsableSeconds = opened.title;
  // The first screen is the host's to show quickly; the title list of a run's first visit then
  // takes the game's own loading time (its buttons made ten every 0.1 s while the groups are
  // sorted, as on every host).
  check(opened.first <= 3, "page load to the first screen usable", `${opened.first.toFixed(2)} s (${opened.firstScene})`);
  check(opened.title <= 16, "page load to the title list usable", `${opened.title.toFixed(2)} s`);
  await sleep(300);
  const titleShot = await shot("title");
  await pixels();
  const buttons = (await probe("btns/")).objects.filter(visible).filter((b) => b.w > 0);
  must(buttons.length >= 3, "the title list shows picture buttons", `${buttons.length} in view`);
  // Real sprites: each thumbnail holds many colours, the page background one.
  const b0 = buttons[0];
  const thumbColours = await distinctColours({ x0: b0.x - b0.w / 2, y0: b0.y - b0.h / 2, x1: b0.x + b0.w / 2, y1: b0.y + b0.h / 2 });
  check(thumbColours >= 6, "the first picture button is drawn from the atlas and the picture", `${thumbColours} colours`);
  const tabs = await probe("tapBtn1");
  check(tabs && tabs.objects.length === 1, "the size tabs show");
  const canvasPx = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
  check(canvasPx[0] === viewport.width * viewport.deviceScaleFactor && canvasPx[1] === viewport.height * viewport.deviceScaleFactor,
    "the canvas fills the page at the screen's pixel density", `${canvasPx[0]}x${canvasPx[1]}`);
  log("title screenshot", titleShot);

  // ---------------------------------------------------------------- open the smallest picture in view
  const sizes = {};
  for (const b of buttons) {
    const f = path.join(assetsDir, "LEVEL", `${b.name}.png`);
    if (!fs.existsSync(f)) continue;
    const head = fs.readFileSync(f).subarray(16, 24);
    sizes[b.name] = head.readUInt32BE(0) * head.readUInt32BE(4);
  }
  const chosen = buttons.filter((b) => sizes[b.name]).sort((a, b) => sizes[a.name] - sizes[b.name])[0];
  must(chosen, "a built-in picture is in view");
  const number = chosen.name;
  log(`opening picture ${number} (${sizes[number]} pixels)`);
  async function openPicture() {
    const b = (await probe("btns/")).objects.find((o) => o.name === number);
    await tap(b.x, b.y);
    // The first play shows how to play first (and gives the starting gold); closing it, the
    // second touch opens the picture.
    const where = await waitFor("the picture or the how-to panel", async () =>
      (await sceneIs("LEVEL")) ? "LEVEL" : ((await probe("howtoPanel")).objects.length ? "howto" : null));
    if (where === "howto") {
      await tapObject("close", "the how-to panel's close control");
      await sleep(600);
      if (!(await sceneIs("LEVEL"))) {
        const again = (await probe("btns/")).objects.find((o) => o.name === number);
        if (again) await tap(again.x, again.y);
      }
    }
    await waitFor("the board", async () => (await sceneIs("LEVEL")) && (await boardCells()) && (await probe("btn_*")).objects.length > 0);
    await sleep(600);  // the board's entry animation
  }
  await openPicture();
  check(true, "a touch on a picture opens its board");
  const pic = await pictureCells(number);
  let board = await boardCells(pic);
  check(board.cells.length === pic.cells.length && pic.cells.every((c) => board.byKey.has(`${c.x},${c.y}`)),
    "the board has a cell for every painted pixel of the picture", `${board.cells.length} cells for ${pic.cells.length}`);
  const target = new Map(pic.cells.map((c) => [`${c.x},${c.y}`, rgb01(c.rgb)]));
  const palette = (await probe("btn_*")).objects.filter((b) => b.color);
  const paletteFor = (rgb) => palette.find((b) => near(b.color, rgb, 0.03));
  const isPainted = (cell, key) => cell && near(cell.color, target.get(key), 0.03);
  await shot("board");

  // ---------------------------------------------------------------- taps paint cells
  const firstColour = [...target.entries()][0][1];
  const btn0 = paletteFor(firstColour);
  must(btn0, "the palette has the picture's colours", `${palette.length} buttons`);
  await tap(btn0.x, btn0.y);
  await sleep(200);
  const ofColour = [...target.entries()].filter(([, c]) => near(c, firstColour, 0.01)).map(([k]) => k);
  const tapped = [];
  for (const key of ofColour.slice(0, 3)) {
    const c = board.byKey.get(key);
    await tap(c.x, c.y);
    tapped.push(key);
    await sleep(80);
  }
  await sleep(300);
  board = await boardCells(pic);
  check(tapped.every((k) => isPainted(board.byKey.get(k), k)), "taps paint their cells", tapped.join(" "));
  // Measured, not judged: the frames one more tap draws, beside a bare frame (both as the page's
  // code spends them; the browser's compositing comes on top of either).
  const more = ofColour.filter((k) => !tapped.includes(k));
  const perTap = [];
  for (const key of more.slice(0, 5)) {
    const seen0 = (await probe("__none__")).frameMs;
    const c = board.byKey.get(key);
    await tap(c.x, c.y);
    tapped.push(key);
    await sleep(250);
    const seen1 = (await probe("__none__")).frameMs;
    // The ring keeps the newest 120: what was added since the tap is at its end.
    const added = seen1.slice(Math.max(0, seen1.length - Math.max(1, seen1.length - seen0.length)));
    perTap.push(Math.max(...added));
  }
  perTap.sort((a, b) => a - b);
  const paintMs = perTap[Math.floor(perTap.length / 2)] || 0;
  report.paintFrameWorstMs = +(perTap[perTap.length - 1] || 0).toFixed(2);
  const bareMs = await page.evaluate(() => Module.ccall("tessera_web_bare_frame_ms", "number", ["number"], [30]));
  report.paintFrameMs = +paintMs.toFixed(2);
  report.bareFrameMs = +bareMs.toFixed(2);
  report.paintOverBare = +(paintMs / bareMs).toFixed(2);
  log(`paint frame ${paintMs.toFixed(2)} ms, bare frame ${bareMs.toFixed(2)} ms (${(paintMs / bareMs).toFixed(2)}x)`);
  await pixels();
  const seen = await pixelAt(board.byKey.get(tapped[0]).x, board.byKey.get(tapped[0]).y);
  check(near(rgb01(seen), target.get(tapped[0]), 0.08), "a painted cell shows its colour on the page", `rgb ${seen}`);

  // ---------------------------------------------------------------- hold and drag paints a stroke
  // A run of neighbouring cells of one colour along a row.
  let run = null;
  for (const [k, c] of target) {
    const [x, y] = k.split(",").map(Number);
    const keys = [0, 1, 2].map((d) => `${x + d},${y}`);
    if (keys.every((kk) => target.has(kk) && near(target.get(kk), c, 0.01) && !tapped.includes(kk))) { run = { keys, c }; break; }
  }
  if (check(run, "the picture has three neighbouring cells of one colour")) {
    const b = paletteFor(run.c);
    await tap(b.x, b.y);
    await sleep(200);
    const pts = run.keys.map((k) => board.byKey.get(k));
    if (phone) {
      await touch("touchStart", [[pts[0].x, pts[0].y]]);
      await sleep(400);  // held still: a stroke, not a pan
      for (const p of pts.slice(1)) {
        for (let s = 1; s <= 4; ++s) {
          await touch("touchMove", [[pts[0].x + (p.x - pts[0].x) * s / 4, p.y]]);
          await sleep(30);
        }
      }
      await touch("touchEnd", []);
    } else {
      await page.mouse.move(pts[0].x, pts[0].y);
      await page.mouse.down();
      await sleep(400);
      for (const p of pts.slice(1)) await page.mouse.move(p.x, p.y, { steps: 4 });
      await page.mouse.up();
    }
    await sleep(300);
    board = await boardCells(pic);
    check(run.keys.every((k) => isPainted(board.byKey.get(k), k)), "a held drag paints a stroke", run.keys.join(" "));
    tapped.push(...run.keys);
  }
  const lastPaint = Date.now();
  await shot("painted");

  // ---------------------------------------------------------------- pinch (or wheel) zooms
  const before = board.cells[0].w;
  const mid = board.cells.reduce((a, c) => [a[0] + c.x / board.cells.length, a[1] + c.y / board.cells.length], [0, 0]);
  if (phone) {
    await touch("touchStart", [[mid[0] - 30, mid[1]], [mid[0] + 30, mid[1]]]);
    for (let s = 1; s <= 10; ++s) {
      await touch("touchMove", [[mid[0] - 30 - 8 * s, mid[1]], [mid[0] + 30 + 8 * s, mid[1]]]);
      await sleep(30);
    }
    await touch("touchEnd", []);
  } else {
    await page.mouse.move(mid[0], mid[1]);
    for (let s = 0; s < 3; ++s) {
      await page.mouse.wheel({ deltaY: -120 });
      await sleep(60);
    }
  }
  await sleep(800);
  const zoomed = await boardCells(pic);
  const after = zoomed.cells[0].w;
  check(after > before * 1.3, phone ? "a pinch zooms the board" : "the wheel zooms the board", `cell ${before.toFixed(1)} -> ${after.toFixed(1)} px`);
  await shot("zoomed");

  // ---------------------------------------------------------------- a reload keeps the painting
  const wait = 2000 - (Date.now() - lastPaint);
  if (wait > 0) await sleep(wait);
  const reopened = await openToTitle(true);
  report.reloadToTitleSeconds = reopened.title;
  await openPicture();
  board = await boardCells(pic);
  const kept = tapped.filter((k) => isPainted(board.byKey.get(k), k));
  report.keptAfterReload = `${kept.length}/${tapped.length}`;
  check(kept.length === tapped.length, "a reload 2 s after the last touch keeps every painted cell", `${kept.length} of ${tapped.length}`);

  // ---------------------------------------------------------------- a refused quota shows the notice
  // The browser stores nothing more (IndexedDB refuses each write as over its quota, as a full
  // storage does): the player is told as on a full disk; once it stores again the notice goes.
  // (Chromium's own quota override does not make small IndexedDB writes fail here.)
  const refuse = (on) => page.evaluate((on) => {
    const proto = IDBObjectStore.prototype;
    if (!proto.__put) proto.__put = proto.put;
    proto.put = on ? function () { throw new DOMException("over quota", "QuotaExceededError"); } : proto.__put;
  }, on);
  await refuse(true);
  const extra = [...target.keys()].find((k) => !tapped.includes(k) && near(target.get(k), target.get(tapped[0]), 0.01));
  const cellColour = paletteFor(target.get(extra));
  await tap(cellColour.x, cellColour.y);
  await sleep(150);
  await tap(board.byKey.get(extra).x, board.byKey.get(extra).y);
  tapped.push(extra);
  const notice = await waitFor("the storage notice", async () => {
    const h = (await probe("heading")).objects.find((o) => o.text);
    return h ? h.text : null;
  }, 10000).catch(() => "");
  await shot("quota");
  check(/cannot be saved/i.test(notice), "a refused storage quota shows the notice a full disk shows", notice);
  await refuse(false);
  const cleared = await waitFor("the notice to go", async () => !(await probe("heading")).objects.some((o) => o.text), 15000).catch(() => false);
  check(cleared, "the notice goes once the browser stores again");

  // ---------------------------------------------------------------- finishing shows the celebration
  const byColour = new Map();
  for (const [k, c] of target) {
    if (tapped.includes(k)) continue;
    const id = c.map((v) => v.toFixed(3)).join();
    if (!byColour.has(id)) byColour.set(id, { c, keys: [] });
    byColour.get(id).keys.push(k);
  }
  const frameTimes = [];
  for (const { c, keys } of byColour.values()) {
    const b = (await probe("btn_*")).objects.find((o) => o.color && near(o.color, c, 0.03));
    if (!b) continue;
    await tap(b.x, b.y);
    await sleep(150);
    for (const k of keys) {
      const cell = board.byKey.get(k);
      await tap(cell.x, cell.y);
      await sleep(phone ? 0 : 45);
    }
    await sleep(200);
    if (process.env.TESSERA_WEB_DEBUG) await shot(`colour-${keys.length}`);
  }
  const celebrated = await waitFor("the celebration", async () => {
    const p = await probe("Confetti");
    return p && p.objects.length > 0 ? p.objects.length : null;
  }, 8000).catch(() => 0);
  await shot("celebration");
  check(celebrated > 0, "a finished picture shows its celebration", `${celebrated} pieces of confetti`);
  await sleep(2500);
  await shot("finished");

  // ---------------------------------------------------------------- export downloads the files
  await tapObject("exportBtn", "the clear panel's export control");
  const downloads = await waitFor("the export's downloads", async () => {
    const d = await page.evaluate(() => Module.downloads || []);
    return d.length >= 2 ? d : null;
  }, 20000).catch(() => []);
  check(downloads.includes(`tessera-${number}.png`) && downloads.includes(`tessera-${number}.gif`),
    "export downloads the picture and its time-lapse", downloads.join(" "));
} catch (e) {
  check(false, "the run", e.stack);
  await shot("failure").catch(() => {});
}

const errors = consoleLines.filter((l) => /page error|Aborted|RuntimeError|exception/i.test(l));
check(errors.length === 0, "no script errors on the page", errors.slice(0, 3).join(" | "));
fs.writeFileSync(path.join(shots, `${viewportName}-console.log`), consoleLines.join("\n") + "\n");
if (args.report) fs.writeFileSync(args.report, JSON.stringify(report, null, 2) + "\n");
log("report", JSON.stringify(report));
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
