// The title screen's build: the first visit of a run (993 buttons, grey thumbnails made from the
// shipped pictures, saved paintings present for 100 of them) against the 99 waits that build
// schedules, a later visit of the same run (thumbnails cached, no waits), and a still frame of
// the title with the largest group (middle, 403 buttons) laid out against a bare frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/gfx/png.h"
#include "engine/gfx/renderer.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "game/game.h"
#include "game/state/vars.h"
#include "game/title/stage_manager.h"

namespace {

constexpr int kPainted = 100;
constexpr double kStep = 0.1;  // one frame per scheduled pause

void savePaintings(engine::HeadlessHost& host) {
  for (int n = 1; n <= kPainted; ++n) {
    auto picture = engine::Resources::loadTexture("LEVEL/" + std::to_string(n));
    if (!picture) continue;
    if (auto png = engine::encodePng(*picture)) host.engine().dataFolder().replaceAtomically(std::to_string(n) + ".PNG", *png);
  }
}

game::StageManager* titleManager(engine::Engine& e) {
  engine::GameObject* o = e.find("StageManager");
  return o ? o->getComponent<game::StageManager>() : nullptr;
}

// Runs frames until the title's list is laid out; returns the game time it took.
double runBuild(engine::HeadlessHost& host) {
  const double t0 = host.engine().time();
  for (int i = 0; i < 10000; ++i) {
    host.frame(kStep);
    game::StageManager* sm = titleManager(host.engine());
    // Done when every button exists and the tabs are back (a scene just built has neither).
    if (sm && sm->btns && sm->btns->transform.children().size() == static_cast<std::size_t>(game::Vars::maxLevel) &&
        sm->tapBtn2 && sm->tapBtn2->gameObject().activeSelf())
      break;
  }
  return host.engine().time() - t0;
}

void BM_TitleFirstBuild(benchmark::State& state) {
  engine::HeadlessHost host;
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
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
    const double gameTime = runBuild(host);
    work += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waits += gameTime;
    ++runs;
  }
  state.counters["buttons"] = static_cast<double>(titleManager(host.engine())->btns->transform.children().size());
  state.counters["work_s"] = work / runs;
  state.counters["waits_s"] = 99 * 0.1 + 0.01;
  state.counters["game_s"] = waits / runs;
  state.counters["work_per_wait"] = (work / runs) / (99 * 0.1 + 0.01);
  game::Vars::reset();
}
BENCHMARK(BM_TitleFirstBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TitleLaterVisitBuild(benchmark::State& state) {
  engine::HeadlessHost host;
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  savePaintings(host);
  game::Vars::reset();
  game::registerGame();
  host.engine().loadSceneNow("MAIN");
  runBuild(host);
  for (auto _ : state) {
    host.engine().loadScene("MAIN");  // back from the game screen
    host.frame(kStep);                // the load happens at the end of this frame
    runBuild(host);
  }
  state.counters["buttons"] = static_cast<double>(titleManager(host.engine())->btns->transform.children().size());
  game::Vars::reset();
}
BENCHMARK(BM_TitleLaterVisitBuild)->Unit(benchmark::kMillisecond);

// Times the two side by side in each iteration: an engine frame plus drawing the title, and a bare
// clear-and-present; reports the ratio. With `withList` false the list's buttons are switched off,
// which leaves what the screen's fixed art costs.
void titleFrameVsBare(benchmark::State& state, bool withList) {
  engine::HeadlessHost host;
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  game::Vars::reset();
  host.engine().prefs().setInt("tapNum", 2);
  game::registerGame();
  host.engine().loadSceneNow("MAIN");
  runBuild(host);
  host.advance(2);  // the spring has settled
  if (!withList) titleManager(host.engine())->btns->setActive(false);
  auto renderer = engine::Renderer::createHeadless();
  renderer->render(host.engine());
  using clock = std::chrono::steady_clock;
  double title = 0, bare = 0, engineOnly = 0;
  engine::RenderStats stats;
  for (auto _ : state) {
    auto t0 = clock::now();
    host.frame();
    auto tf = clock::now();
    renderer->render(host.engine());
    renderer->present();
    auto t1 = clock::now();
    stats = renderer->stats();
    renderer->renderBare();
    renderer->present();
    auto t2 = clock::now();
    title += std::chrono::duration<double>(t1 - t0).count();
    engineOnly += std::chrono::duration<double>(tf - t0).count();
    bare += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = title / n * 1e3;
  state.counters["engine_ms"] = engineOnly / n * 1e3;
  state.counters["bare_ms"] = bare / n * 1e3;
  state.counters["frame_per_bare"] = title / bare;
  state.counters["drawn"] = stats.widgetsDrawn;
  state.counters["draws"] = stats.drawCalls;
  game::Vars::reset();
}
void BM_TitleFrameVsBare(benchmark::State& state) { titleFrameVsBare(state, true); }
void BM_TitleFixedArtFrameVsBare(benchmark::State& state) { titleFrameVsBare(state, false); }
BENCHMARK(BM_TitleFixedArtFrameVsBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleFrameVsBare)->Unit(benchmark::kMillisecond);

}  // namespace
