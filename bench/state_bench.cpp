// Costs of loading a picture into the state record and of the start-up load with 993 flags.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/gfx/png.h"
#include "engine/io/kv_store.h"
#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "game/state/vars.h"

namespace {

void BM_LoadImg100x100(benchmark::State& state) {
  engine::HeadlessHost host;
  auto dir = host.dataDir() / "assets";
  std::filesystem::create_directories(dir / "LEVEL");
  engine::Texture t(100, 100);
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 100; ++y) t.setPixel(x, y, {(x % 8) / 8.0f, (y % 3) / 3.0f, 0.5f, 1});
  auto png = engine::encodePng(t);
  std::ofstream(dir / "LEVEL" / "1.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  engine::Resources::setRoot(dir);
  for (auto _ : state) {
    game::Vars::img.reset();  // drop the cached texture so each load decodes
    game::Vars::loadImg(1);
    benchmark::DoNotOptimize(game::Vars::pickColor.data());
  }
  state.counters["colours"] = static_cast<double>(game::Vars::pickColor.size());
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
}
BENCHMARK(BM_LoadImg100x100)->Unit(benchmark::kMicrosecond);

void BM_InitWith993Flags(benchmark::State& state) {
  engine::HeadlessHost host;
  std::vector<std::int32_t> flags(993, 0);
  for (std::size_t i = 0; i < flags.size(); i += 3) flags[i] = 1;
  host.engine().prefs().setString("clears", game::Vars::clearsText(flags));
  for (auto _ : state) {
    game::Vars::init();
    benchmark::DoNotOptimize(game::Vars::clearLevels.data());
  }
}
BENCHMARK(BM_InitWith993Flags)->Unit(benchmark::kMicrosecond);

}  // namespace
