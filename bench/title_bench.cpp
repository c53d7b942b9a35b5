// The title screen with the shipped pictures, atlas and fonts: its first build of a run (993
// buttons, grey thumbnails made from the pictures, saved paintings for 100 of them) and the frames it
// is spread over; a later build (back from the game screen) without and with its
// drawing; a still frame of the largest group (middle, 403 buttons) against a bare frame; a frame
// of a drag scrolling the list; and the tap on the largest picture's button to the first drawn
// frame of its board.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support.h"
#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/io/resources.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "game/title/stage_manager.h"
#include "engine/io/player_data.h"

namespace {

constexpr int kPainted = 100;
constexpr double kStep = 1.0 / 60;
constexpr int kLargest = 491;  // 100 x 100

void savePaintings(engine::HeadlessHost& host) {
  for (int n = 1; n <= kPainted; ++n) {
    auto picture = engine::Resources::loadTexture("LEVEL/" + std::to_string(n));
    if (!picture) continue;
    if (auto png = engine::encodePng(*picture)) engine::dataFolder(host.engine()).replaceAtomically(std::to_string(n) + ".PNG", *png);
  }
}

game::StageManager* titleManager(engine::Engine& e) {
  engine::GameObject* o = e.find("StageManager");
  return o ? o->getComponent<game::StageManager>() : nullptr;
}

// Every button exists and the tabs are back (a scene just built has neither).
bool titleBuilt(engine::Engine& e) {
  game::StageManager* sm = titleManager(e);
  return sm && sm->btns && sm->btns->transform.children().size() == static_cast<std::size_t>(game::Vars::maxLevel) &&
         sm->tapBtn2 && sm->tapBtn2->gameObject().activeSelf();
}

// Runs frames (drawn when a renderer is given) until the title's list is laid out; returns the
// game time it took.
double runBuild(engine::HeadlessHost& host, double step, engine::Renderer* r = nullptr) {
  const double t0 = host.engine().time();
  for (int i = 0; i < 10000 && !titleBuilt(host.engine()); ++i) {
    host.frame(step);
    if (r) {
      r->render(host.engine());
      r->present();
    }
  }
  return host.engine().time() - t0;
}

// A title on the real assets, past the first start (no how-to), on group `tab`.
struct Title : bench::Drawn {
  explicit Title(int tab, int largeSelect = 0) {
    game::Vars::reset();
    engine::prefs(engine()).setInt("firstPlayCheck", 2);
    engine::prefs(engine()).setInt("tapNum", tab);
    engine::prefs(engine()).setInt("largeSelect", largeSelect);
    game::registerGame();
    engine().loadSceneNow("MAIN");
    runBuild(host, kStep, renderer.get());
    advance(2);  // the spring has settled
    if (error.empty() && !titleBuilt(engine())) error = "the title was not built";
    if (error.empty()) error = bench::checkDrawn(*renderer);
    if (error.empty()) error = bench::checkSprites(*renderer, engine(), {"tapBtn2", "sndImg"});
  }
  ~Title() { game::Vars::reset(); }
  game::StageManager& sm() { return *titleManager(engine()); }
};

void BM_Title_FirstBuild(benchmark::State& state) {
  if (bench::failed(state, bench::useRealAssets())) return;
  engine::HeadlessHost host;
  savePaintings(host);
  double work = 0, waits = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    game::Vars::reset();  // a new process: no cached thumbnails or groups
    host.restart();
    game::registerGame();
    host.engine().loadSceneNow("MAIN");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double gameTime = runBuild(host, kStep);
    work += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waits += gameTime;
    ++runs;
  }
  state.counters["buttons"] = static_cast<double>(titleManager(host.engine())->btns->transform.children().size());
  state.counters["work_s"] = work / runs;
  state.counters["game_s"] = waits / runs;  // the frames it took, at the fixed step
  game::Vars::reset();
}
BENCHMARK(BM_Title_FirstBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Back from the game screen: the title is built again in a frame or two, thumbnails cached.
// `drawn` adds the renderer's work for each of those frames, the load's frame included.
void laterBuild(benchmark::State& state, bool drawn) {
  Title t(2);
  if (bench::failed(state, t.error)) return;
  savePaintings(t.host);
  engine::Renderer* r = drawn ? t.renderer.get() : nullptr;
  double frames = 0;
  for (auto _ : state) {
    const double secs = bench::seconds([&] {
      t.engine().loadScene("MAIN");
      t.host.frame();  // the load happens at the end of this frame
      if (r) t.draw();
      frames += 1 + runBuild(t.host, t.host.frameSeconds(), r) / t.host.frameSeconds();
    });
    state.SetIterationTime(secs);
  }
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
  if (drawn && bench::failed(state, bench::checkDrawn(*t.renderer))) return;
}
void BM_Title_LaterBuild(benchmark::State& state) { laterBuild(state, false); }
void BM_Title_LaterBuildDrawn(benchmark::State& state) { laterBuild(state, true); }
BENCHMARK(BM_Title_LaterBuild)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Title_LaterBuildDrawn)->UseManualTime()->Unit(benchmark::kMillisecond);

// A still frame of the middle group. With `withList` false the list's buttons are switched off,
// which leaves what the screen's fixed art costs.
void titleStill(benchmark::State& state, bool withList) {
  Title t(2);
  if (bench::failed(state, t.error)) return;
  if (!withList) t.sm().btns->setActive(false);
  t.frame();
  for (auto _ : state) t.frame();
  state.counters["drawn"] = t.renderer->stats().widgetsDrawn;
  state.counters["draws"] = t.renderer->stats().drawCalls;
}
void BM_Title_StillFrame(benchmark::State& state) { titleStill(state, true); }
void BM_Title_FixedArtStillFrame(benchmark::State& state) { titleStill(state, false); }
BENCHMARK(BM_Title_FixedArtStillFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Title_StillFrame)->Unit(benchmark::kMillisecond);

// A finger held on the middle group's list, dragging it up and back down 8 pixels a frame.
void BM_Title_ScrollFrame(benchmark::State& state) {
  Title t(2);
  if (bench::failed(state, t.error)) return;
  auto& q = t.engine().inputQueue();
  engine::GameObject* content = t.sm().btns.get();
  const float y0 = content->transform.localPosition.y;
  float y = 300, dir = 8, moved = 0;
  q.pointerDown(0, {360, y});
  t.frame();
  for (auto _ : state) {
    if ((y >= 1000 && dir > 0) || (y <= 300 && dir < 0)) dir = -dir;
    y += dir;
    q.pointerMove({360, y});
    state.SetIterationTime(t.timedFrame());
    moved = std::max(moved, std::abs(content->transform.localPosition.y - y0));
  }
  q.pointerUp(0, {360, y});
  t.frames(2);
  if (state.iterations() > 20 && moved < 50) state.SkipWithError("the list did not scroll");
}
BENCHMARK(BM_Title_ScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The focus walking the middle group's list with the arrow keys, one step a frame, down and back
// up: each frame finds the reachable controls among the title's thousand, moves the ring and
// scrolls the list to show the focused picture.
void BM_Title_ArrowKeyFrame(benchmark::State& state) {
  Title t(2);
  if (bench::failed(state, t.error)) return;
  auto& q = t.engine().inputQueue();
  engine::GameObject* content = t.sm().btns.get();
  const float y0 = content->transform.localPosition.y;
  float moved = 0;
  int step = 0;
  for (auto _ : state) {
    q.keyDown((step++ / 20) % 2 == 0 ? engine::Key::Down : engine::Key::Up);
    state.SetIterationTime(t.timedFrame());
    moved = std::max(moved, std::abs(content->transform.localPosition.y - y0));
  }
  if (state.iterations() > 20 && moved < 300) state.SkipWithError("the focus did not walk the list");
}
BENCHMARK(BM_Title_ArrowKeyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The tap on picture 491's button in the large group (the list opens at its row) through every
// frame to the first drawn frame with its board built; then home again, untimed.
void BM_Title_TapToBoard(benchmark::State& state) {
  Title t(3, kLargest - 1);
  if (bench::failed(state, t.error)) return;
  auto& q = t.engine().inputQueue();
  double frames = 0, first = -1;
  for (auto _ : state) {
    game::StageManager& sm = t.sm();
    engine::GameObject* b = sm.btnObj.at(kLargest - 1).get();
    const engine::Vec3 at = b ? b->transform.position() : engine::Vec3{0, -5000, 0};
    const engine::Vec2 p{at.x + 360, at.y + 640};
    if (p.y < 150 || p.y > 1100) {
      state.SkipWithError("the largest picture's button is not on screen");
      break;
    }
    int n = 1;  // the press
    bool built = false;
    const double secs = bench::seconds([&] {
      q.pointerDown(0, p);
      t.frame();
      q.pointerUp(0, p);
      while (n < 60 && !built) {
        ++n;
        t.host.frame();
        auto* m = game::Vars::manager.get();
        built = t.engine().activeScene() == "LEVEL" && m && m->pixels.width() == 100 && m->pixels.at(50, 50);
        t.draw();
      }
    });
    if (!built) {
      state.SkipWithError("the tap did not open the board of the largest picture");
      break;
    }
    state.SetIterationTime(secs);
    if (first < 0) first = secs;
    frames += n;
    // Home, untimed: the title is built again and settles.
    engine::notify("LevelManager", "home");
    runBuild(t.host, t.host.frameSeconds(), t.renderer.get());
    t.advance(2);
  }
  state.counters["frames"] = frames / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["first_ms"] = first * 1e3;
}
BENCHMARK(BM_Title_TapToBoard)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
