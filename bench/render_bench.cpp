// The renderer alone on the board's case: 10,000 sprites of the real atlas in one panel, software
// renderer at 720 x 1280. Against a bare frame (clear and present): a still frame, a frame where
// one widget changed, and a frame where every widget changed. BM_Sprites10k_Ratios times the four
// side by side in each iteration and reports the ratios to the bare frame as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/support.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/widget.h"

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
