// The autosave's cost on the largest picture (491, 100 x 100 cells) on the real game screen with
// the real atlas. In the same iterations, side by side: a bare frame (engine frame, clear and
// present, nothing drawn), a still frame of the game screen, a frame of the game screen in which
// the autosave falls due and writes (one cell painted a frame before, as a tap paints it), and the
// save alone (snapshot of the board, PNG encoding, atomic replace with its syncs). The ratios
// say how much of a frame the save takes, whatever the machine's speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/support.h"
#include "engine/gfx/renderer.h"
#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

void BM_AutosaveOnTheLargestPicture(benchmark::State& state) {
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  engine::HeadlessHost bareHost;
  auto bareRenderer = engine::Renderer::createHeadless();

  engine::HeadlessHost host;
  auto renderer = engine::Renderer::createHeadless();
  bench::openLevel(host.engine(), 491, 3);
  const auto frame = [&](double dt) {
    host.frame(dt);
    renderer->render(host.engine());
    renderer->present();
  };
  frame(1.0 / 60);
  if (bench::failed(state, bench::checkSprites(*renderer, host.engine(), {"pauseBtn", "btn_0"}))) return;
  game::LevelManager& m = *game::Vars::manager.get();
  // Half the board painted, so that the saved painting carries a realistic amount of colour.
  std::vector<game::PIXEL*> unpainted;
  int n = 0;
  m.forEachCell([&](game::PIXEL& c, int, int) {
    if (n++ % 2 == 0) c.setColor(c.color);
    else unpainted.push_back(&c);
  });
  frame(2.0);  // the first autosave of that
  std::size_t next = 0;

  double bare = 0, still = 0, autosaveFrame = 0, save = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bareHost.frame();
    bareRenderer->renderBare();
    auto t1 = Clock::now();
    frame(1.0 / 60);
    auto t2 = Clock::now();
    bare += secondsOf(t0, t1);
    still += secondsOf(t1, t2);

    if (next < unpainted.size()) {
      game::PIXEL* c = unpainted[next++];
      c->setColor(c->color);
    }
    frame(1.0 / 60);  // the painted cell's own redraw, which is not the autosave's cost
    auto t3 = Clock::now();
    frame(game::LevelManager::AUTOSAVE_IDLE + game::LevelManager::AUTOSAVE_TICK);
    auto t4 = Clock::now();
    if (m.paintingUnsaved()) state.SkipWithError("the autosave did not fall due in the frame");
    m.saveTexture();
    auto t5 = Clock::now();
    autosaveFrame += secondsOf(t3, t4);
    save += secondsOf(t4, t5);
    state.SetIterationTime(secondsOf(t4, t5));
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["bare_frame_us"] = bare / it * 1e6;
  state.counters["still_frame_us"] = still / it * 1e6;
  state.counters["autosave_frame_us"] = autosaveFrame / it * 1e6;
  state.counters["save_us"] = save / it * 1e6;
  state.counters["save_per_bare_frame"] = save / bare;
  state.counters["save_per_still_frame"] = save / still;
  state.counters["autosave_frame_per_still_frame"] = autosaveFrame / still;
  // The share of a 60 Hz frame the autosaving frame takes: below 1 it shows no hitch.
  state.counters["autosave_frame_per_60hz_frame"] = autosaveFrame / it * 60;
  game::Vars::reset();
}
// Fixed iterations: each paints one more of the 5000 open cells, and the picture must not complete.
BENCHMARK(BM_AutosaveOnTheLargestPicture)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);

}  // namespace
