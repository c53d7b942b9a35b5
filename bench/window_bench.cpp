// The game in a real window, as a player gets it: scripts/bench starts a private Xvfb. Every
// figure runs on the renderer the game picks by default (/0) and on SDL's software renderer (/1);
// a few also on the accelerated one forced (/2: OpenGL, which on a machine without a GPU driver is
// a software rasteriser). Frames are the game's: engine frame, drawing, the frame copied to the
// window and presented, with input through the engine's input queue, on the shipped art; each
// benchmark also times the bare window frame (clear + copy + present) in the same window and run,
// and checks at its end that real sprites (the pause button, a palette button, a tab) are drawn.
//
// Besides frame times: the presents a second and the process's CPU while the wheel zooms the board
// without a pause (the window's own paced loop), the press on a picture to its board on screen,
// launch to a usable title list, a still window's presents and CPU, and peak memory (read in a fresh
// process: this program started again with --peak-memory).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "bench/support.h"
#include "engine/io/kv_store.h"
#include "engine/io/settings.h"
#include "engine/platform/sdl_host.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "game/title/stage_manager.h"
#include "engine/io/player_data.h"

// Every present of the process passes here (the bench links with --wrap=SDL_RenderPresent), so a
// renderer that skips presents is seen doing so, however it is built.
namespace {
std::atomic<long> gPresents{0};
}
extern "C" void __real_SDL_RenderPresent(SDL_Renderer* r);
extern "C" void __wrap_SDL_RenderPresent(SDL_Renderer* r) {
  gPresents.fetch_add(1, std::memory_order_relaxed);
  __real_SDL_RenderPresent(r);
}

namespace {

constexpr int kLargest = 491;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

const char* rendererSetting(int which) { return which == 1 ? "software" : which == 2 ? "gpu" : "auto"; }

// Frame times of one figure: median, 95th and 99th percentiles and worst, in milliseconds.
struct Times {
  std::vector<double> ms;
  void add(double seconds) { ms.push_back(seconds * 1e3); }
  double at(double q) {
    if (ms.empty()) return 0;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, static_cast<std::size_t>(q * static_cast<double>(s.size())))];
  }
  void report(benchmark::State& state, const std::string& prefix = "") {
    state.counters[prefix + "median_ms"] = at(0.5);
    state.counters[prefix + "p95_ms"] = at(0.95);
    state.counters[prefix + "p99_ms"] = at(0.99);
    state.counters[prefix + "max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  }
};

// A window of the game on a fresh data folder, past the first start, on renderer `which`.
struct Window {
  std::filesystem::path dir;
  std::unique_ptr<engine::SdlHost> host;
  std::string error;
  Times bare;
  Window(int which, int tab, int largeSelect) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      error = "no display: run under X (scripts/bench starts Xvfb)";
      return;
    }
    if (error = bench::useRealAssets(); !error.empty()) return;
    char tmpl[] = "/tmp/tessera-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
      error = "no temporary folder";
      return;
    }
    dir = tmpl;
    engine::Settings::set("window.renderer", rendererSetting(which));
    game::Vars::reset();
    engine::SdlHost::Options o;
    o.dataDir = dir;
    host = engine::SdlHost::create(o);
    if (!host) {
      error = "no window could be opened";
      return;
    }
    engine::prefs(host->engine()).setInt("firstPlayCheck", 2);
    engine::prefs(host->engine()).setInt("tapNum", tab);
    engine::prefs(host->engine()).setInt("largeSelect", largeSelect);
    game::registerGame();
  }
  ~Window() {
    host.reset();
    game::Vars::reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  engine::Engine& engine() { return host->engine(); }
  engine::Renderer& renderer() { return host->renderer(); }
  // One frame of dt driven from here, drawn and presented in the window (events are drained, not
  // read: input comes through the engine's queue). Returns its seconds.
  double frame(double dt = 1.0 / 60) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
    const auto t0 = Clock::now();
    engine().frame(dt);
    renderer().render(engine());
    renderer().present();
    return since(t0);
  }
  void advance(double secs) {
    for (double t = 0; t < secs; t += 1.0 / 60) frame();
  }
  // The bare window frame, timed beside the measured ones.
  void timeBare() {
    const auto t0 = Clock::now();
    renderer().renderBare();
    bare.add(since(t0));
    renderer().invalidate();  // the window shows the bare frame now: the next frame draws whole
    frame();
  }
  game::StageManager* title() {
    engine::GameObject* o = engine().find("StageManager");
    return o ? o->getComponent<game::StageManager>() : nullptr;
  }
  bool titleBuilt() {
    game::StageManager* sm = title();
    return sm && sm->btns && sm->btns->transform.children().size() == static_cast<std::size_t>(game::Vars::maxLevel) &&
           sm->tapBtn2 && sm->tapBtn2->gameObject().activeSelf() && !sm->imgLoadingObj->activeSelf();
  }
  bool boardBuilt() {
    auto* m = game::Vars::manager.get();
    return engine().activeScene() == "LEVEL" && m && m->pixels.width() > 1;
  }
  // The title, built and settled.
  bool openTitle() {
    engine().loadSceneNow("MAIN");
    for (int i = 0; i < 2000 && !titleBuilt(); ++i) frame();
    advance(2);
    return titleBuilt();
  }
  // The game screen on picture 491, settled.
  bool openBoard() {
    game::Vars::screenWid = 1;
    game::Vars::init();
    game::Vars::selectLevel = kLargest;
    game::Vars::tapNum = 3;
    engine().loadSceneNow("LEVEL");
    advance(2);
    return boardBuilt();
  }
  void tap(engine::Vec2 p) {
    engine().inputQueue().pointerDown(0, p);
    frame();
    engine().inputQueue().pointerUp(0, p);
    frame();
  }
  // The middle of the logical screen, whose width follows the window's shape.
  float cx() { return static_cast<float>(engine().screenWidth()) / 2; }
  engine::Vec2 screenOf(engine::GameObject* o) {
    const engine::Vec3 p = o ? o->transform.position() : engine::Vec3{0, -5000, 0};
    return {p.x + cx(), p.y + 640};
  }
  engine::Vec2 cellPx(int x, int y) {
    game::LevelManager& m = *game::Vars::manager.get();
    const engine::Vec2 board = m.parent->transform.localPosition.xy();
    const engine::Vec2 ui = (engine::Vec2{(x + 0.5f) * m.pixelSize, (y + 0.5f) * m.pixelSize} + board) * (1.f / m.cameraSize);
    return {ui.x + cx(), ui.y + 640};
  }
  // Puts the window's mouse pointer on a logical point (y up), for wheel events SDL sends.
  void pointAt(engine::Vec2 p) {
    int wx = 0, wy = 0;
    SDL_RenderLogicalToWindow(SDL_GetRenderer(host->window()), p.x, 1280 - p.y, &wx, &wy);
    SDL_WarpMouseInWindow(host->window(), wx, wy);
    frame();
  }
  // Ends the benchmark with a fault if the real sprites are not on screen; true when it did.
  bool unseen(benchmark::State& state, std::initializer_list<const char*> objects) {
    frame();
    return bench::failed(state, bench::checkSprites(renderer(), engine(), objects));
  }
  void reportBare(benchmark::State& state) { state.counters["bare_ms"] = bare.at(0.5); }
};

#define WINDOW_OR_SKIP(w)                  \
  if (bench::failed(state, (w).error)) return

// The benchmark's iterations: each gives the frame its input (step(n), n counting from 0) and
// times the frame; the bare window frame is timed every `bareEvery` frames. Reports both.
template <class Step>
void timeFrames(benchmark::State& state, Window& w, int bareEvery, Step step) {
  Times t;
  int n = 0;
  for (auto _ : state) {
    step(n);
    const double s = w.frame();
    t.add(s);
    state.SetIterationTime(s);
    if (++n % bareEvery == 0) w.timeBare();
  }
  t.report(state);
  w.reportBare(state);
}

// The window's own loop runs `settle` seconds, then `measure` more over which its presents and the
// process's CPU time are counted, while `tick` runs every `every` seconds on the counting thread
// (it may push SDL events); then a quit ends the loop.
struct LoopFigures {
  double presentsPerS = 0, cpuShare = 0;
};
LoopFigures ownLoop(Window& w, double settle, double measure, double every, const std::function<void(int)>& tick) {
  LoopFigures f;
  std::thread counter([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds();
    const long p0 = gPresents.load();
    for (int i = 0; since(t0) < measure; ++i) {
      if (tick) tick(i);
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(every, measure - since(t0))));
    }
    const double wall = since(t0);
    f.presentsPerS = static_cast<double>(gPresents.load() - p0) / wall;
    f.cpuShare = (cpuSeconds() - c0) / wall;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  w.host->run(0);
  counter.join();
  return f;
}

// Taps on open cells of 491, each on a cell not painted before: the press frame and the paint
// (release) frame. Right paint (/n/0: cells of the chosen colour) and wrong paint (/n/1: the first
// wrong paint on each cell, which marks it) apart.
void BM_Window_Tap491(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 3, 0);
  WINDOW_OR_SKIP(w);
  if (!w.openBoard()) return state.SkipWithError("the board was not built");
  const bool wrong = state.range(1) == 1;
  game::LevelManager& m = *game::Vars::manager.get();
  const int chosen = m.selectColor + 1;
  std::vector<std::pair<int, int>> cells;
  m.forEachCell([&](game::PIXEL& c, int x, int y) {
    if (!c.correct && (c.num == chosen) != wrong) cells.emplace_back(x, y);
  });
  if (cells.empty()) return state.SkipWithError("no open cells of that kind");
  // Spread over the board, in a fixed order.
  std::vector<std::pair<int, int>> order;
  for (std::size_t k = 0; k < cells.size() && order.size() < 400; k += std::max<std::size_t>(1, cells.size() / 400))
    order.push_back(cells[(k * 7919) % cells.size()]);
  Times press, paint;
  int i = 0;
  for (auto _ : state) {
    const auto [x, y] = order[static_cast<std::size_t>(i) % order.size()];
    ++i;
    const engine::Vec2 at = w.cellPx(x, y);
    w.engine().inputQueue().pointerDown(0, at);
    press.add(w.frame());
    w.engine().inputQueue().pointerUp(0, at);
    const double s = w.frame();
    paint.add(s);
    state.SetIterationTime(s);
    w.frame();
    if (i % 10 == 0) w.timeBare();
  }
  paint.report(state);
  press.report(state, "press_");
  w.reportBare(state);
  w.unseen(state, {"pauseBtn", "btn_0"});
}
BENCHMARK(BM_Window_Tap491)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// A stroke: held still, then dragged one cell a frame along rows.
void BM_Window_Stroke491(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 3, 0);
  WINDOW_OR_SKIP(w);
  if (!w.openBoard()) return state.SkipWithError("the board was not built");
  auto& q = w.engine().inputQueue();
  int x = 100, y = 0;
  timeFrames(state, w, 20, [&](int) {
    if (x >= 99) {
      if (y > 0) {
        q.pointerUp(0, w.cellPx(x, y));
        w.frame();
      }
      y = (y + 7) % 100;
      x = 0;
      q.pointerDown(0, w.cellPx(x, y));
      for (int k = 0; k < 12; ++k) w.frame();  // past the hold time
    }
    ++x;
    q.pointerMove(w.cellPx(x, y));
  });
  q.pointerUp(0, w.cellPx(x, y));
  w.unseen(state, {"pauseBtn", "btn_0"});
}
BENCHMARK(BM_Window_Stroke491)->Arg(0)->Arg(1)->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);

// The wheel zooming in and out, a step every 16 frames so that each comes to rest before the
// next: every frame of the glide, its end and the frames after it settles.
void BM_Window_WheelZoom491(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 3, 0);
  WINDOW_OR_SKIP(w);
  if (!w.openBoard()) return state.SkipWithError("the board was not built");
  timeFrames(state, w, 40, [&](int k) {
    if (k % 16 == 0) w.engine().inputQueue().wheel((k / 16) % 10 < 5 ? 1.f : -1.f, {w.cx(), 740});
  });
  w.unseen(state, {"pauseBtn", "btn_0"});
}
BENCHMARK(BM_Window_WheelZoom491)->Arg(0)->Arg(1)->Iterations(640)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two fingers spreading and closing: every frame changes the zoom.
void BM_Window_Pinch491(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 3, 0);
  WINDOW_OR_SKIP(w);
  if (!w.openBoard()) return state.SkipWithError("the board was not built");
  auto& q = w.engine().inputQueue();
  const float mid = w.cx();
  q.fingerDown(0, {mid - 60, 700});
  q.fingerDown(1, {mid + 60, 700});
  w.frame();
  float spread = 0, step = 6;
  timeFrames(state, w, 40, [&](int) {
    spread += step;
    if (spread > 400 || spread < 0) step = -step;
    q.fingerMove(0, {mid - 60 - spread, 700});
    q.fingerMove(1, {mid + 60 + spread, 700});
  });
  q.fingerUp(0, {mid - 60 - spread, 700});
  q.fingerUp(1, {mid + 60 + spread, 700});
  w.advance(0.5);
  w.unseen(state, {"pauseBtn", "btn_0"});
}
BENCHMARK(BM_Window_Pinch491)->Arg(0)->Arg(1)->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window's own loop while the wheel zooms the board without a pause (a wheel event every
// 60 ms, in and out): presents a second and the process's CPU time.
void BM_Window_ZoomLoop491(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 3, 0);
  WINDOW_OR_SKIP(w);
  if (!w.openBoard()) return state.SkipWithError("the board was not built");
  w.pointAt({w.cx(), 740});
  constexpr double kMeasure = 3;
  double presentsPerS = 0, cpuShare = 0;
  for (auto _ : state) {
    const LoopFigures f = ownLoop(w, 0.3, kMeasure, 0.06, [&](int i) {
      SDL_Event ev{};
      ev.type = SDL_MOUSEWHEEL;
      ev.wheel.windowID = SDL_GetWindowID(w.host->window());
      ev.wheel.y = (i / 8) % 2 == 0 ? 1 : -1;
      SDL_PushEvent(&ev);
    });
    presentsPerS = f.presentsPerS;
    cpuShare = f.cpuShare;
    state.SetIterationTime(kMeasure);
  }
  state.counters["presents_per_s"] = presentsPerS;
  state.counters["cpu_pct"] = cpuShare * 100;
  const float zoom = game::Vars::manager.get() ? game::Vars::manager.get()->cameraSize : 1;
  state.counters["camera_size"] = zoom;
  if (zoom > 0.999f && zoom < 1.001f && presentsPerS < 5) state.SkipWithError("the wheel did not zoom the board");
}
BENCHMARK(BM_Window_ZoomLoop491)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The press on picture 491's button in the large group to the first present that shows its board:
// the frames after the release and the milliseconds from the press.
void BM_Window_TapToBoard491(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 3, kLargest - 1);
  WINDOW_OR_SKIP(w);
  if (!w.openTitle()) return state.SkipWithError("the title was not built");
  Times t;
  double frames = 0;
  for (auto _ : state) {
    const engine::Vec2 p = w.screenOf(w.title()->btnObj.at(kLargest - 1).get());
    if (p.y < 150 || p.y > 1100) return state.SkipWithError("the largest picture's button is not on screen");
    auto& q = w.engine().inputQueue();
    const auto t0 = Clock::now();
    q.pointerDown(0, p);
    w.frame();
    q.pointerUp(0, p);
    int n = 0;
    bool shown = false;
    while (n < 60 && !shown) {
      ++n;
      w.frame();
      shown = w.boardBuilt() && w.renderer().stats().presented;
    }
    const double s = since(t0);
    if (!shown) return state.SkipWithError("the tap did not bring the board of the largest picture on screen");
    t.add(s);
    frames += n;
    state.SetIterationTime(s);
    if (w.unseen(state, {"pauseBtn", "btn_0"})) return;
    w.timeBare();
    engine::notify("LevelManager", "home");
    for (int i = 0; i < 600 && !w.titleBuilt(); ++i) w.frame();
    w.advance(2);
  }
  t.report(state);
  state.counters["frames_after_release"] = frames / static_cast<double>(state.iterations());
  w.reportBare(state);
}
BENCHMARK(BM_Window_TapToBoard491)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The wheel scrolling the middle group's list: a step every frame, direction turned every 20.
void BM_Window_TitleWheelScroll(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 2, 0);
  WINDOW_OR_SKIP(w);
  if (!w.openTitle()) return state.SkipWithError("the title was not built");
  engine::GameObject* content = w.title()->btns.get();
  const float y0 = content->transform.localPosition.y;
  float moved = 0;
  timeFrames(state, w, 40, [&](int k) {
    moved = std::max(moved, std::abs(content->transform.localPosition.y - y0));
    w.engine().inputQueue().wheel((k / 20) % 2 == 0 ? -1.f : 1.f, {w.cx(), 640});
  });
  w.advance(1);
  if (moved < 50) return state.SkipWithError("the wheel did not scroll the list");
  w.unseen(state, {"tapBtn2", "sndImg"});
}
BENCHMARK(BM_Window_TitleWheelScroll)->Arg(0)->Arg(1)->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);

// Back from the game screen: the title built again (thumbnails cached), every frame drawn, to
// the frame that shows the list.
void BM_Window_LaterTitleBuild(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 2, 0);
  WINDOW_OR_SKIP(w);
  if (!w.openTitle()) return state.SkipWithError("the title was not built");
  Times t;
  double frames = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    w.engine().loadScene("MAIN");
    int n = 0;
    do {
      w.frame();
      ++n;
    } while (n < 60 && !(w.titleBuilt() && w.renderer().stats().presented));
    const double s = since(t0);
    t.add(s);
    frames += n;
    state.SetIterationTime(s);
    w.advance(0.5);
    w.timeBare();
  }
  t.report(state);
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
  w.reportBare(state);
  w.unseen(state, {"tapBtn2", "sndImg"});
}
BENCHMARK(BM_Window_LaterTitleBuild)->Arg(0)->Arg(1)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Quits the window's loop once the title list is usable.
class ListWatcher : public engine::Behaviour {
 public:
  Window* w = nullptr;
  void update() override {
    if (w->titleBuilt()) engine::Engine::current().quit();
  }
};

// A fresh run (no thumbnails, no groups): the window opened, the title loaded and the window's own
// paced loop run until the list is usable (every button made, the tabs back, the loading bar gone).
void BM_Window_LaunchToList(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Window w(static_cast<int>(state.range(0)), 2, 0);
    WINDOW_OR_SKIP(w);
    w.engine().loadSceneNow("MAIN");
    auto* watcher = w.engine().createObject("watcher")->addComponent<ListWatcher>();
    watcher->w = &w;
    w.host->run(60 * 20);
    const double s = since(t0);
    if (!w.titleBuilt()) return state.SkipWithError("the title list was not built");
    state.SetIterationTime(s);
    if (w.unseen(state, {"tapBtn2", "sndImg"})) return;
  }
}
BENCHMARK(BM_Window_LaunchToList)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window's own loop runs for settle + measure seconds; over the last `measure` of them, the
// presents it made and the process's CPU time are counted.
void stillWindow(benchmark::State& state, bool board) {
  Window w(static_cast<int>(state.range(0)), 2, 0);
  WINDOW_OR_SKIP(w);
  if (board ? !w.openBoard() : !w.openTitle()) return state.SkipWithError("the screen was not built");
  constexpr double kSettle = 1, kMeasure = 4;
  double presentsPerS = 0, cpuShare = 0;
  for (auto _ : state) {
    const LoopFigures f = ownLoop(w, kSettle, kMeasure, kMeasure, {});
    presentsPerS = f.presentsPerS;
    cpuShare = f.cpuShare;
    state.SetIterationTime(kMeasure);
  }
  state.counters["presents_per_s"] = presentsPerS;
  state.counters["cpu_pct"] = cpuShare * 100;
}
void BM_Window_StillTitle(benchmark::State& state) { stillWindow(state, false); }
void BM_Window_StillBoard(benchmark::State& state) { stillWindow(state, true); }
BENCHMARK(BM_Window_StillTitle)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Window_StillBoard)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Window_PeakMemory(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display: run under X (scripts/bench starts Xvfb)");
    return;
  }
  double title = -1, board = -1;
  std::string said;
  for (auto _ : state) {
    const double secs = bench::seconds([&] {
      std::error_code ec;
      const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
      const std::string cmd = "'" + self + "' --peak-memory " + std::to_string(state.range(0)) + " 2>/dev/null";
      std::FILE* child = ec ? nullptr : ::popen(cmd.c_str(), "r");
      if (!child) return;
      char line[256];
      while (std::fgets(line, sizeof line, child)) {
        said += line;
        std::sscanf(line, "title_mb %lf", &title);
        std::sscanf(line, "board_mb %lf", &board);
      }
      ::pclose(child);
    });
    state.SetIterationTime(secs);
  }
  if (title <= 0 || board <= 0) {
    state.SkipWithError(("the memory run failed: " + said).c_str());
    return;
  }
  state.counters["title_MB"] = title;
  state.counters["board_MB"] = board;
}
BENCHMARK(BM_Window_PeakMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

namespace bench {

int peakMemoryRun(int which) {
  Window w(which, 1, kLargest - 1);  // opens on the small group; the large one opens at 491's row
  if (!w.error.empty()) {
    std::cout << "error " << w.error << "\n";
    return 1;
  }
  if (!w.openTitle()) {
    std::cout << "error the title was not built\n";
    return 1;
  }
  for (auto tab : {&game::StageManager::tapBtn2, &game::StageManager::tapBtn3}) {
    engine::Sprite* s = (w.title()->*tab).get();
    w.tap(w.screenOf(s ? &s->gameObject() : nullptr));
    w.advance(1.5);
  }
  if (game::Vars::tapNum != 3) {
    std::cout << "error the group tabs did not answer\n";
    return 1;
  }
  std::cout << "title_mb " << peakMegabytes() << "\n";
  const engine::Vec2 p = w.screenOf(w.title()->btnObj.at(kLargest - 1).get());
  w.tap(p);
  for (int i = 0; i < 60 && !w.boardBuilt(); ++i) w.frame();
  if (!w.boardBuilt() || game::Vars::selectLevel != kLargest) {
    std::cout << "error the largest picture did not open from its button at " << p.x << "," << p.y << "\n";
    return 1;
  }
  w.advance(2);
  std::cout << "board_mb " << peakMegabytes() << "\n";
  return 0;
}

}  // namespace bench
