// Costs of loading the largest picture into the state record and of the start-up load with 993 flags.
#include <benchmark/benchmark.h>

#include "bench/support.h"
#include "engine/io/kv_store.h"
#include "engine/platform/headless_host.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace {

// The largest shipped picture, 491 (100 x 100), decoded and sorted into its palette.
void BM_State_LoadImg491(benchmark::State& state) {
  if (bench::failed(state, bench::useRealAssets())) return;
  engine::HeadlessHost host;
  for (auto _ : state) {
    game::Vars::img.reset();  // drop the cached texture so each load decodes
    game::Vars::loadImg(491);
    benchmark::DoNotOptimize(game::Vars::pickColor.data());
  }
  state.counters["colours"] = static_cast<double>(game::Vars::pickColor.size());
  game::Vars::reset();
}
BENCHMARK(BM_State_LoadImg491)->Unit(benchmark::kMicrosecond);

void BM_State_InitWith993Flags(benchmark::State& state) {
  engine::HeadlessHost host;
  std::vector<std::int32_t> flags(993, 0);
  for (std::size_t i = 0; i < flags.size(); i += 3) flags[i] = 1;
  engine::prefs(host.engine()).setString("clears", game::Vars::clearsText(flags));
  for (auto _ : state) {
    game::Vars::init();
    benchmark::DoNotOptimize(game::Vars::clearLevels.data());
  }
}
BENCHMARK(BM_State_InitWith993Flags)->Unit(benchmark::kMicrosecond);

}  // namespace
