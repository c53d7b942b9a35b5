// The game screen's board at two sizes, 100 x 100 and 30 x 30, side by side in one run:
// building it (loadImg: the picture, the palette, every cell from the pool) and whole frames
// (engine frame, software drawing at 720 x 1280, present) with the board on screen: still, with
// one cell painted, and during a pinch, against a bare frame (clear and present). Cells have no
// per-frame work and a still frame shows the last picture again, so it must not grow with the board.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/gfx/png.h"
#include "engine/gfx/renderer.h"
#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "game/board/object_pool.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"

namespace {

// A game screen on a headless host with one picture of side x side cells and 24 colours.
struct Screen {
  engine::HeadlessHost host;
  std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createHeadless();
  std::filesystem::path assets;
  // One frame as the game runs it: the engine's frame, then drawing and presenting.
  void frame() {
    host.frame();
    renderer->render(host.engine());
    renderer->present();
  }
  explicit Screen(int side) {
    assets = host.dataDir() / "assets";
    std::filesystem::create_directories(assets / "LEVEL");
    engine::Texture t(side, side);
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y) t.setPixel(x, y, {((x * 7 + y) % 24) / 24.0f, (y % 3) / 3.0f, 0.5f, 1});
    auto png = engine::encodePng(t);
    std::ofstream(assets / "LEVEL" / "1.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    engine::Resources::setRoot(assets);
    game::Vars::reset();
    game::registerGame();
    game::Vars::screenWid = 1;
    game::Vars::init();
    game::Vars::selectLevel = 1;
    host.engine().loadSceneNow("LEVEL");
    frame();
  }
  ~Screen() {
    game::Vars::reset();
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  }
  game::LevelManager& lm() { return *game::Vars::manager.get(); }
};

void BM_LoadImg(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  auto& m = s.lm();
  for (auto _ : state) {
    // As a replay does: the cells go back to the pool, then the board is built again.
    m.forEachCell([](game::PIXEL& c, int, int) { game::Vars::pool->setItem(&c.gameObject()); });
    game::Vars::img.reset();
    m.loadImg();
    benchmark::DoNotOptimize(m.checkCnt.data());
  }
  state.counters["cells"] = static_cast<double>(state.range(0) * state.range(0));
}
BENCHMARK(BM_LoadImg)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

// Clear and present with nothing to draw: the floor every drawn frame is measured against.
void BM_BareFrame(benchmark::State& state) {
  engine::HeadlessHost host;
  auto renderer = engine::Renderer::createHeadless();
  for (auto _ : state) {
    host.frame();
    renderer->renderBare();
  }
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond);

void BM_StillFrame(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  for (auto _ : state) s.frame();
}
BENCHMARK(BM_StillFrame)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_PaintOneCellFrame(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  auto& m = s.lm();
  int i = 0;
  const int side = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // One cell painted through the same call a tap makes, in a frame of its own.
    game::PIXEL* c = m.pixels.at(i % side, (i / side) % side);
    ++i;
    if (c) c->setColor({0.1f, 0.2f, 0.3f, 1});
    s.frame();
  }
}
BENCHMARK(BM_PaintOneCellFrame)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_PinchFrame(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  auto& q = s.host.engine().inputQueue();
  q.fingerDown(0, {300, 700});
  q.fingerDown(1, {420, 700});
  s.host.frame();
  float spread = 0;
  for (auto _ : state) {
    spread = spread > 300 ? 0 : spread + 3;
    q.fingerMove(0, {300 - spread, 700});
    q.fingerMove(1, {420 + spread, 700});
    s.frame();
  }
}
BENCHMARK(BM_PinchFrame)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
