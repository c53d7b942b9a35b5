// The run's seed decides every random choice of a run, afresh each time it is set, so a replay in
// the same process (as the crash soak records) chooses as a fresh game process does.
#include <gtest/gtest.h>

#include "engine/core/run_seed.h"

namespace {

std::vector<unsigned> draws() {
  std::vector<unsigned> out;
  for (int i = 0; i < 4; ++i) out.push_back(engine::RunSeed::stream("house advert picture")());
  auto g = engine::RunSeed::generator("cross-promotion shuffle");
  out.push_back(g());
  auto h = engine::RunSeed::generator("cross-promotion shuffle");  // the next visit shuffles anew
  out.push_back(h());
  out.push_back(engine::RunSeed::stream("item effect angle")());
  return out;
}

TEST(RunSeed, TheSameSeedMakesTheSameChoicesEachTimeItIsSetAndPurposesDoNotShare) {
  engine::RunSeed::set(7);
  const auto first = draws();
  engine::RunSeed::set(7);
  EXPECT_EQ(draws(), first);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[4], first[5]);
  EXPECT_NE(first[0], first[6]);
  engine::RunSeed::set(8);
  EXPECT_NE(draws(), first);
}

}  // namespace
