// The renderer alone on the board's case: 10,000 sprites of the real atlas in one panel, software
// renderer at 720 x 1280. Against a bare frame (clear and present): a still frame, a frame where
// one widget changed, and a frame where every widget changed. BM_Sprites10k_Ratios times the four
// side by side in each iteration and reports the ratios to the bare frame as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/support.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/widget.h"
#include "engine/io/resources.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"

namespace {

struct Board {
  std::string error = bench::useRealAssets();  // before the renderer, which opens the fonts
  engine::HeadlessHost host;
  std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createHeadless();
  std::vector<engine::Sprite*> cells;
  int tick = 0;

  Board() {
    auto& e = host.engine();
    engine::GameObject* root = e.createObject("UI Root");
    root->addComponent<engine::Camera>();
    engine::GameObject* board = e.createObject("Board", root);
    board->addComponent<engine::Panel>();
    for (int i = 0; i < 10000; ++i) {
      engine::GameObject* o = e.createObject("cell", board);
      o->transform.localPosition = {-350 + (i % 100) * 7.0f, -350 + (i / 100) * 7.0f, 0};
      auto* s = o->addComponent<engine::Sprite>();
      s->setSpriteName("white");
      s->setSize(6, 6);
      s->setColor({(i % 7) / 7.0f, (i % 11) / 11.0f, 0.5f});
      cells.push_back(s);
    }
    draw();
    if (error.empty()) error = bench::checkDrawn(*renderer, 0.2);
  }
  void draw() {
    renderer->render(host.engine());
    renderer->present();
  }
  void changeOne() {
    ++tick;
    cells[static_cast<std::size_t>(tick) % cells.size()]->setColor({(tick % 5) / 5.0f, 0.2f, 0.9f});
  }
  void changeAll() {
    ++tick;
    const float g = (tick % 2) ? 0.3f : 0.6f;
    for (auto* s : cells) s->setColor({s->color().r, g, 0.5f});
  }
};

void BM_Sprites10k_StillFrame(benchmark::State& state) {
  Board b;
  if (bench::failed(state, b.error)) return;
  for (auto _ : state) b.draw();
  state.counters["rebuilt"] = b.renderer->stats().widgetsRebuilt;
}

void BM_Sprites10k_OneChanged(benchmark::State& state) {
  Board b;
  if (bench::failed(state, b.error)) return;
  for (auto _ : state) {
    b.changeOne();
    b.draw();
  }
  state.counters["rebuilt"] = b.renderer->stats().widgetsRebuilt;
}

void BM_Sprites10k_AllChanged(benchmark::State& state) {
  Board b;
  if (bench::failed(state, b.error)) return;
  for (auto _ : state) {
    b.changeAll();
    b.draw();
  }
  state.counters["rebuilt"] = b.renderer->stats().widgetsRebuilt;
}

void BM_Sprites10k_Ratios(benchmark::State& state) {
  Board b;
  if (bench::failed(state, b.error)) return;
  using clock = std::chrono::steady_clock;
  double bare = 0, still = 0, one = 0, all = 0;
  auto time = [](auto&& f) {
    auto t0 = clock::now();
    f();
    return std::chrono::duration<double>(clock::now() - t0).count();
  };
  for (auto _ : state) {
    bare += time([&] { b.renderer->renderBare(); });
    still += time([&] { b.draw(); });
    one += time([&] {
      b.changeOne();
      b.draw();
    });
    all += time([&] {
      b.changeAll();
      b.draw();
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bare / n * 1e3;
  state.counters["still_x"] = still / bare;
  state.counters["one_x"] = one / bare;
  state.counters["all_x"] = all / bare;
}

BENCHMARK(BM_Sprites10k_StillFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites10k_OneChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites10k_AllChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites10k_Ratios)->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------- the real board, picture 491
// The game screen on the largest picture (100 x 100, 9,244 cells) with the shipped atlas, fonts
// and pictures, software renderer at 720 x 1280. Each benchmark times its frame (engine frame,
// drawing, present) side by side with a bare frame (clear and present on a renderer of its own)
// in every iteration, and reports both and their ratio: x = frame / bare.

namespace {

using Clock = std::chrono::steady_clock;

struct Board491 {
  std::string error = bench::useRealAssets();
  engine::HeadlessHost host;
  std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createHeadless();
  std::unique_ptr<engine::Renderer> bareRenderer = engine::Renderer::createHeadless();
  double bare = 0, measured = 0, worst = 0;
  int n = 0, rasters = 0;  // frames timed, cached layers drawn whole in them

  Board491() {
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
    bench::openLevel(host.engine(), 491, 3);
    for (int i = 0; i < 3; ++i) frame();
    // The real sprites are drawn: the pause button and a palette button.
    if (error.empty()) error = bench::checkSprites(*renderer, host.engine(), {"pauseBtn", "btn_0"});
  }
  ~Board491() { game::Vars::reset(); }
  game::LevelManager& lm() { return *game::Vars::manager.get(); }
  void frame() {
    host.frame();
    renderer->render(host.engine());
    renderer->present();
  }
  static double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
  // One measured frame beside one bare frame.
  void timedFrame() {
    auto t0 = Clock::now();
    bareRenderer->renderBare();
    bare += seconds(t0);
    t0 = Clock::now();
    frame();
    const double s = seconds(t0);
    measured += s;
    worst = std::max(worst, s);
    rasters += renderer->stats().layersRasterised;
    ++n;
  }
  void untimedFrame() { frame(); }
  // The logical screen pixel at the centre of cell (x, y) as the board shows it now.
  engine::Vec2 cellPx(int x, int y) {
    game::LevelManager& m = lm();
    const engine::Vec2 board = m.parent->transform.localPosition.xy();
    const engine::Vec2 ui = (engine::Vec2{(x + 0.5f) * m.pixelSize, (y + 0.5f) * m.pixelSize} + board) * (1.f / m.cameraSize);
    return {ui.x + 360, ui.y + 640};
  }
  void report(benchmark::State& state) {
    if (n == 0) return;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["frame_ms"] = measured / n * 1e3;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["x"] = measured / bare;
    state.counters["layer_draws"] = rasters;
  }
};

// A tap on one open cell through the input queue: the press frame and the paint (release) frame.
void BM_Board491_TapFrames(benchmark::State& state) {
  Board491 b;
  if (bench::failed(state, b.error)) return;
  double pressBare = 0, press = 0;
  int i = 0;
  for (auto _ : state) {
    // Cells in a spread-out order, each tapped once.
    const int x = (i * 37) % 100, y = (i * 61 / 100 + i * 13) % 100;
    ++i;
    const engine::Vec2 at = b.cellPx(x, y);
    b.host.pointerDown(at);
    auto t0 = Clock::now();
    b.bareRenderer->renderBare();
    pressBare += Board491::seconds(t0);
    t0 = Clock::now();
    b.frame();
    press += Board491::seconds(t0);
    b.host.pointerUp(at);
    b.timedFrame();
    b.untimedFrame();  // the gesture's end
  }
  b.report(state);
  // The taps really painted: cells now showing paint.
  int painted = 0;
  b.lm().forEachCell([&](game::PIXEL& c, int, int) {
    if (c.correct || !(c.chechColor == engine::Color::white())) ++painted;
  });
  state.counters["cells_painted"] = painted;
  state.counters["press_x"] = pressBare > 0 ? press / pressBare : 0;
  state.counters["press_ms"] = i ? press / i * 1e3 : 0;
}
BENCHMARK(BM_Board491_TapFrames)->Iterations(1500)->Unit(benchmark::kMillisecond);

// A stroke: held still, then dragged one cell per frame along rows.
void BM_Board491_StrokeFrame(benchmark::State& state) {
  Board491 b;
  if (bench::failed(state, b.error)) return;
  int x = 100, y = 0;
  for (auto _ : state) {
    if (x >= 99) {
      state.PauseTiming();
      if (y > 0) {
        b.host.pointerUp(b.cellPx(x, y));
        b.untimedFrame();
        b.untimedFrame();
      }
      y = (y + 7) % 100;
      x = 0;
      b.host.pointerDown(b.cellPx(x, y));
      for (int k = 0; k < 12; ++k) b.untimedFrame();  // past the hold time
      state.ResumeTiming();
    }
    ++x;
    b.host.pointerMove(b.cellPx(x, y));
    b.timedFrame();
  }
  b.report(state);
}
BENCHMARK(BM_Board491_StrokeFrame)->Iterations(1500)->Unit(benchmark::kMillisecond);

// Two fingers spreading and closing: every frame changes the zoom.
void BM_Board491_PinchFrame(benchmark::State& state) {
  Board491 b;
  if (bench::failed(state, b.error)) return;
  auto& q = b.host.engine().inputQueue();
  q.fingerDown(0, {300, 700});
  q.fingerDown(1, {420, 700});
  b.untimedFrame();
  float spread = 0, step = 6;
  for (auto _ : state) {
    spread += step;
    if (spread > 400 || spread < 0) step = -step;
    q.fingerMove(0, {300 - spread, 700});
    q.fingerMove(1, {420 + spread, 700});
    b.timedFrame();
  }
  b.report(state);
}
BENCHMARK(BM_Board491_PinchFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// The wheel zooming in and out: every frame of the zoom's glide, and the frame after it settles.
void BM_Board491_WheelZoomFrame(benchmark::State& state) {
  Board491 b;
  if (bench::failed(state, b.error)) return;
  int k = 0;
  for (auto _ : state) {
    if (k % 16 == 0) b.host.wheel((k / 16) % 10 < 5 ? 1.f : -1.f, {360, 740});
    ++k;
    b.timedFrame();
  }
  b.report(state);
}
BENCHMARK(BM_Board491_WheelZoomFrame)->Iterations(800)->Unit(benchmark::kMillisecond);

// A one-finger pan, zoomed in so that a cell is 25 pixels and the board far larger than the screen:
// the drawn layer moves, and is drawn again around the view when the view leaves it.
void BM_Board491_PanFrameZoomed(benchmark::State& state) {
  Board491 b;
  if (bench::failed(state, b.error)) return;
  // As a zoom does: the camera, and the faint backdrop gone from camera size 0.6 down.
  b.lm().cameraSize = 0.2f;
  b.lm().cam->orthographicSize = 0.2f;
  b.lm().img->setAlpha(0);
  b.untimedFrame();
  b.untimedFrame();
  float x = 360;
  float step = 12;
  b.host.pointerDown({x, 700});
  b.untimedFrame();
  for (auto _ : state) {
    x += step;
    if (x > 640 || x < 80) step = -step;
    b.host.pointerMove({x, 700});
    b.timedFrame();
  }
  b.report(state);
}
BENCHMARK(BM_Board491_PanFrameZoomed)->Iterations(600)->Unit(benchmark::kMillisecond);

// The first frame of a freshly loaded board: every cell built into the renderer and drawn.
void BM_Board491_FirstFrame(benchmark::State& state) {
  double first = 0, bare = 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Board491 b;  // loads the scene and draws three frames; the renderer below has seen nothing
      if (bench::failed(state, b.error)) return;
      auto fresh = engine::Renderer::createHeadless();
      b.host.frame();
      state.ResumeTiming();
      auto t0 = Clock::now();
      fresh->render(b.host.engine());
      fresh->present();
      first += Board491::seconds(t0);
      t0 = Clock::now();
      b.bareRenderer->renderBare();
      bare += Board491::seconds(t0);
      ++n;
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["frame_ms"] = first / n * 1e3;
  state.counters["x"] = first / bare;
}
BENCHMARK(BM_Board491_FirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

// Nothing happens.
void BM_Board491_StillFrame(benchmark::State& state) {
  Board491 b;
  if (bench::failed(state, b.error)) return;
  for (auto _ : state) b.timedFrame();
  b.report(state);
}
BENCHMARK(BM_Board491_StillFrame)->Iterations(2000)->Unit(benchmark::kMillisecond);

}  // namespace
