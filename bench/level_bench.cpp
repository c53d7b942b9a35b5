// The game screen on shipped pictures: 491 (100 x 100, the largest) and 1 (43 x 44), with the real
// atlas and fonts. Building the board, and single frames of the game loop (engine frame, software
// drawing at 720 x 1280, present) timed one by one: still, the press of a tap, the release that
// paints one cell, a stroke entering one new cell, a pinch and a wheel zoom. All input goes through
// the input queue as the window's events do. Against BM_BareFrame of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/support.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "game/board/object_pool.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace {

using engine::Vec2;

// The game screen opened on a shipped picture, as the title opens it.
struct Board : bench::Drawn {
  explicit Board(int picture) {
    engine::prefs(engine()).setInt("firstPlayCheck", 2);
    if (!bench::openLevel(engine(), picture, 3)) error = "no LEVEL scene";
    frames(3);
    if (error.empty() && (!game::Vars::manager.get() || lm().pixels.width() < 2)) error = "the board was not built";
    if (error.empty()) error = bench::checkDrawn(*renderer);
    if (error.empty()) error = bench::checkSprites(*renderer, engine(), {"pauseBtn", "btn_0"});
  }
  ~Board() { game::Vars::reset(); }
  game::LevelManager& lm() { return *game::Vars::manager.get(); }

  // The logical screen pixel of the centre of cell (x, y) as the board shows it now.
  Vec2 cellPx(int x, int y) {
    game::LevelManager& m = lm();
    const Vec2 board = m.parent->transform.localPosition.xy();
    const Vec2 local{(x + 0.5f) * m.pixelSize, (y + 0.5f) * m.pixelSize};
    const Vec2 ui = (local + board) * (1.f / m.cameraSize);
    return {ui.x + 360, ui.y + 640};
  }
  void choose(int k) {
    lm().colorBtnClick(lm().palette.palletBtns.at(static_cast<std::size_t>(k)).get());
    frames(2);
  }
  // The picture again, unpainted: for benchmarks that run out of cells to paint.
  void restart() {
    auto& m = lm();
    m.forEachCell([](game::PIXEL& c, int, int) { game::Vars::pool->setItem(&c.gameObject()); });
    engine::dataFolder(engine()).remove(m.path);  // or the autosaved painting would come back
    game::Vars::img.reset();
    m.loadImg();
    frames(2);
  }
  // Open cells of colour k (0-based).
  std::vector<std::pair<int, int>> openCells(int k) {
    std::vector<std::pair<int, int>> out;
    lm().forEachCell([&](game::PIXEL& c, int x, int y) {
      if (!c.correct && c.num == k + 1) out.emplace_back(x, y);
    });
    return out;
  }
};

bool near(engine::Color a, engine::Color b) {
  return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f && std::abs(a.b - b.b) < 0.05f;
}

void BM_Board_Open(benchmark::State& state) {
  Board s(static_cast<int>(state.range(0)));
  if (bench::failed(state, s.error)) return;
  auto& m = s.lm();
  for (auto _ : state) {
    // As a replay does: the cells go back to the pool, then the board is built again.
    m.forEachCell([](game::PIXEL& c, int, int) { game::Vars::pool->setItem(&c.gameObject()); });
    game::Vars::img.reset();
    m.loadImg();
    benchmark::DoNotOptimize(m.checkCnt.data());
  }
  state.counters["cells"] = static_cast<double>(m.pixels.width() * m.pixels.height());
}
BENCHMARK(BM_Board_Open)->Arg(1)->Arg(491)->Unit(benchmark::kMillisecond);

// Clear and present with nothing to draw: the floor every frame figure is divided by.
void BM_BareFrame(benchmark::State& state) {
  bench::Drawn d;
  for (auto _ : state) {
    d.host.frame();
    d.renderer->renderBare();
  }
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond);

void BM_Board_StillFrame(benchmark::State& state) {
  Board s(static_cast<int>(state.range(0)));
  if (bench::failed(state, s.error)) return;
  for (auto _ : state) s.frame();
}
BENCHMARK(BM_Board_StillFrame)->Arg(1)->Arg(491)->Unit(benchmark::kMillisecond);

// Taps open cells of one colour after another with the colour chosen, as a player fills a picture:
// press, release (the cell is painted), the frame after. `timed` says which frame is counted.
// One cell of each colour stays open so that no colour and never the picture completes.
enum class TapFrame { Press, Release };
void tapCells(benchmark::State& state, TapFrame timed) {
  Board s(static_cast<int>(state.range(0)));
  if (bench::failed(state, s.error)) return;
  auto& q = s.engine().inputQueue();
  const int colours = static_cast<int>(game::Vars::pickColor.size());
  int colour = -1;
  std::vector<std::pair<int, int>> todo;
  bool checked = false;
  auto next = [&] {
    for (int tried = 0; todo.size() <= 1; ++tried) {
      // A fast frame runs through the whole picture: start it again rather than loop for ever.
      if (tried == colours) {
        s.restart();
        tried = 0;
      }
      colour = (colour + 1) % colours;
      todo = s.openCells(colour);
      if (todo.size() > 1) s.choose(colour);
    }
    auto c = todo.front();
    todo.erase(todo.begin());
    return c;
  };
  for (auto _ : state) {
    const auto [x, y] = next();
    const Vec2 p = s.cellPx(x, y);
    q.pointerDown(0, p);
    const double press = s.timedFrame();
    q.pointerUp(0, p);
    const double release = s.timedFrame();
    s.frame();
    state.SetIterationTime(timed == TapFrame::Press ? press : release);
    if (!checked) {
      // The tap really painted: the cell holds its colour and the screen shows it there.
      checked = true;
      game::PIXEL* cell = s.lm().pixels.at(x, y);
      const engine::Color want = game::Vars::pickColor[static_cast<std::size_t>(colour)];
      if (!cell || !cell->correct || !near(bench::pixelAt(*s.renderer, p), want)) {
        state.SkipWithError("a tap on an open cell did not paint it on screen");
        break;
      }
    }
  }
}
void BM_Board_PressFrame(benchmark::State& state) { tapCells(state, TapFrame::Press); }
void BM_Board_PaintTapFrame(benchmark::State& state) { tapCells(state, TapFrame::Release); }
BENCHMARK(BM_Board_PressFrame)->Arg(491)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Board_PaintTapFrame)->Arg(1)->Arg(491)->UseManualTime()->Unit(benchmark::kMillisecond);

// A stroke held on the board, entering one new cell a frame along a serpentine over the lower half
// of the picture; two colours take turns on each pass, so every entered cell changes again. Both
// colours keep cells in the upper half, so neither completes.
void BM_Board_StrokeFrame(benchmark::State& state) {
  Board s(static_cast<int>(state.range(0)));
  if (bench::failed(state, s.error)) return;
  auto& m = s.lm();
  const int w = m.pixels.width(), rows = m.pixels.height() / 2;
  std::vector<int> inUpper;
  for (int k = 0; k < static_cast<int>(game::Vars::pickColor.size()); ++k) {
    for (auto [x, y] : s.openCells(k))
      if (y >= rows + 1) {
        inUpper.push_back(k);
        break;
      }
  }
  if (inUpper.size() < 2) {
    state.SkipWithError("no two colours with cells outside the stroke");
    return;
  }
  auto& q = s.engine().inputQueue();
  int step = 0, pass = 0;
  auto cellOf = [&](int i) {
    const int y = i / w, x = (y % 2 == 0) ? i % w : w - 1 - i % w;
    return std::pair{x, y};
  };
  auto begin = [&] {
    s.choose(inUpper[static_cast<std::size_t>(pass % 2)]);
    const auto [x, y] = cellOf(0);
    q.pointerDown(0, s.cellPx(x, y));
    s.advance(0.25);  // held still: the stroke starts
    step = 1;
  };
  begin();
  for (auto _ : state) {
    if (step >= w * rows) {
      const auto [x, y] = cellOf(step - 1);
      q.pointerUp(0, s.cellPx(x, y));
      s.frames(2);
      ++pass;
      begin();
    }
    const auto [x, y] = cellOf(step++);
    q.pointerMove(s.cellPx(x, y));
    state.SetIterationTime(s.timedFrame());
  }
  // The stroke painted: the last cell it entered holds the current colour's paint.
  const engine::Color pick = game::Vars::pickColor[static_cast<std::size_t>(inUpper[static_cast<std::size_t>(pass % 2)])];
  for (int i = step - 1; i >= 1; --i) {
    const auto [x, y] = cellOf(i);
    game::PIXEL* c = m.pixels.at(x, y);
    if (!c) continue;
    if (!m.input.isDrag || !(c->correct || c->chechColor == pick)) state.SkipWithError("the stroke did not paint");
    break;
  }
}
BENCHMARK(BM_Board_StrokeFrame)->Arg(491)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two fingers on the board moving apart and back together, a frame each step.
void BM_Board_PinchFrame(benchmark::State& state) {
  Board s(static_cast<int>(state.range(0)));
  if (bench::failed(state, s.error)) return;
  auto& q = s.engine().inputQueue();
  q.fingerDown(0, {300, 700});
  q.fingerDown(1, {420, 700});
  s.frame();
  const float before = s.lm().cameraSize;
  int i = 0;
  for (auto _ : state) {
    const float spread = static_cast<float>(std::abs((i++ % 200) - 100)) * 3;
    q.fingerMove(0, {300 - spread, 700});
    q.fingerMove(1, {420 + spread, 700});
    state.SetIterationTime(s.timedFrame());
  }
  if (s.lm().cameraSize == before && i > 2) state.SkipWithError("the pinch did not zoom");
}
BENCHMARK(BM_Board_PinchFrame)->Arg(491)->UseManualTime()->Unit(benchmark::kMillisecond);

// Wheel steps over the board, in for a while then out, one every few frames so the view moves in
// every frame; each frame is timed.
void BM_Board_WheelZoomFrame(benchmark::State& state) {
  Board s(static_cast<int>(state.range(0)));
  if (bench::failed(state, s.error)) return;
  auto& q = s.engine().inputQueue();
  const Vec2 at{420, 760};
  int i = 0;
  float lowest = s.lm().cameraSize;
  for (auto _ : state) {
    if (i % 4 == 0) q.wheel((i / 4) % 16 < 8 ? 1.f : -1.f, at);
    ++i;
    state.SetIterationTime(s.timedFrame());
    lowest = std::min(lowest, s.lm().cameraSize);
  }
  if (i > 8 && lowest >= 1) state.SkipWithError("the wheel did not zoom");
}
BENCHMARK(BM_Board_WheelZoomFrame)->Arg(491)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
