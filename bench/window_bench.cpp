// The game in a real window (SDL's software renderer; needs a display, scripts/bench starts Xvfb):
// how often a still window presents and how much of a core it keeps busy, on the title and on the
// board of the largest picture, each measured over a few seconds of the window's own loop; and
// the most memory the game holds on the title after visiting all three groups, then after opening
// the largest picture from it. Memory is read in a fresh process (this program started again with
// --peak-memory) so that no other benchmark's allocations count.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "bench/support.h"
#include "engine/io/kv_store.h"
#include "engine/platform/sdl_host.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "game/title/stage_manager.h"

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

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A window of the game on a fresh data folder, past the first start, with the software renderer.
struct Window {
  std::filesystem::path dir;
  std::unique_ptr<engine::SdlHost> host;
  std::string error;
  Window(int tab, int largeSelect) {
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
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    game::Vars::reset();
    engine::SdlHost::Options o;
    o.dataDir = dir;
    host = engine::SdlHost::create(o);
    if (!host) {
      error = "no window could be opened";
      return;
    }
    host->engine().prefs().setInt("firstPlayCheck", 2);
    host->engine().prefs().setInt("tapNum", tab);
    host->engine().prefs().setInt("largeSelect", largeSelect);
    game::registerGame();
  }
  ~Window() {
    host.reset();
    game::Vars::reset();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  engine::Engine& engine() { return host->engine(); }
  // One frame of dt driven from here, drawn in the window (events are drained, not read).
  void frame(double dt = 1.0 / 60) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
    engine().frame(dt);
    host->renderer().render(engine());
    host->renderer().present();
  }
  void advance(double secs) {
    for (double t = 0; t < secs; t += 1.0 / 60) frame();
  }
  game::StageManager* title() {
    engine::GameObject* o = engine().find("StageManager");
    return o ? o->getComponent<game::StageManager>() : nullptr;
  }
  bool titleBuilt() {
    game::StageManager* sm = title();
    return sm && sm->btns && sm->btns->transform.children().size() == static_cast<std::size_t>(game::Vars::maxLevel) &&
           sm->tapBtn2 && sm->tapBtn2->gameObject().activeSelf();
  }
  bool boardBuilt() {
    auto* m = game::Vars::manager.get();
    return engine().activeScene() == "LEVEL" && m && m->pixels.width() > 1;
  }
  // The title, built (its first-visit pauses run at 0.1 s a frame) and settled.
  bool openTitle() {
    engine().loadSceneNow("MAIN");
    for (int i = 0; i < 1000 && !titleBuilt(); ++i) frame(0.1);
    advance(2);
    return titleBuilt();
  }
  void tap(engine::Vec2 p) {
    engine().inputQueue().pointerDown(0, p);
    frame();
    engine().inputQueue().pointerUp(0, p);
    frame();
  }
  // The logical screen point of an object on the title.
  static engine::Vec2 screenOf(engine::GameObject* o) {
    const engine::Vec3 p = o ? o->transform.position() : engine::Vec3{0, -5000, 0};
    return {p.x + 360, p.y + 640};
  }
};

// The window's own loop runs for settle + measure seconds; over the last `measure` of them, the
// presents it made and the process's CPU time are counted.
void stillWindow(benchmark::State& state, bool board) {
  Window w(2, 0);
  if (bench::failed(state, w.error)) return;
  if (board) {
    game::Vars::screenWid = 1;
    game::Vars::init();
    game::Vars::selectLevel = kLargest;
    game::Vars::tapNum = 3;
    w.engine().loadSceneNow("LEVEL");
    w.advance(2);
    if (!w.boardBuilt()) {
      state.SkipWithError("the board was not built");
      return;
    }
  } else if (!w.openTitle()) {
    state.SkipWithError("the title was not built");
    return;
  }
  constexpr double kSettle = 1, kMeasure = 4;
  double presentsPerS = 0, cpuShare = 0;
  for (auto _ : state) {
    std::thread clock([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(kSettle));
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpuSeconds();
      const long p0 = gPresents.load();
      std::this_thread::sleep_for(std::chrono::duration<double>(kMeasure));
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      presentsPerS = static_cast<double>(gPresents.load() - p0) / wall;
      cpuShare = (cpuSeconds() - c0) / wall;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    w.host->run(0);
    clock.join();
    state.SetIterationTime(kMeasure);
  }
  state.counters["presents_per_s"] = presentsPerS;
  state.counters["cpu_pct"] = cpuShare * 100;
}
void BM_Window_StillTitle(benchmark::State& state) { stillWindow(state, false); }
void BM_Window_StillBoard(benchmark::State& state) { stillWindow(state, true); }
BENCHMARK(BM_Window_StillTitle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Window_StillBoard)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
      std::FILE* child = ec ? nullptr : ::popen(("'" + self + "' --peak-memory 2>/dev/null").c_str(), "r");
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
BENCHMARK(BM_Window_PeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

namespace bench {

int peakMemoryRun() {
  Window w(1, kLargest - 1);  // opens on the small group; the large one opens at 491's row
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
    w.tap(Window::screenOf(s ? &s->gameObject() : nullptr));
    w.advance(1.5);
  }
  if (game::Vars::tapNum != 3) {
    std::cout << "error the group tabs did not answer\n";
    return 1;
  }
  std::cout << "title_mb " << peakMegabytes() << "\n";
  const engine::Vec2 p = Window::screenOf(w.title()->btnObj.at(kLargest - 1).get());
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
