// A window's new shape where the player sees it: the frame after a resize of a landscape window
// (2276 <-> 2048 units wide: 16:9 and 16:10) on the largest board, with the board fitted again to
// its new box (every cell moved and scaled), the controls moved and the whole frame drawn at
// 1920 x 1080.
#include "bench/support.h"
#include "engine/io/kv_store.h"
#include "game/play/level_manager.h"
#include "engine/io/player_data.h"

namespace {

void BM_Layout_ResizeFrame(benchmark::State& state) {
  bench::Drawn d;
  d.renderer = engine::Renderer::createHeadless(1920, 1080);
  d.engine().setScreenShape(1920, 1080);
  engine::prefs(d.engine()).setInt("firstPlayCheck", 2);
  if (!bench::openLevel(d.engine(), static_cast<int>(state.range(0)), 3)) d.error = "no LEVEL scene";
  d.frames(3);
  game::LevelManager* m = game::Vars::manager.get();
  if (d.error.empty() && (!m || m->pixels.width() < 2)) d.error = "the board was not built";
  if (d.error.empty()) d.error = bench::checkDrawn(*d.renderer);
  if (bench::failed(state, d.error)) return;
  bool wide = true;
  for (auto _ : state) {
    wide = !wide;
    d.engine().setScreenShape(wide ? 1920 : 1728, 1080);
    state.SetIterationTime(d.timedFrame());
    if (m->layout.width != static_cast<float>(d.engine().screenWidth())) {
      state.SkipWithError("the frame did not lay the screen out again");
      break;
    }
    d.frames(2);  // the settled zoom's redraw, outside the figure
  }
  game::Vars::reset();
}
BENCHMARK(BM_Layout_ResizeFrame)->Arg(491)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
