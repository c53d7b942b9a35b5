#pragma once
// The seed of a run's random choices (shuffles, house-advert pictures, effect angles). A recording
// keeps it, so a replay makes the same choices. Secrets (account ids, keys) never come from here.
#include <cstdint>
#include <random>
#include <string_view>

namespace engine {

struct RunSeed {
  // Fixes the seed; until then it is drawn once from the system.
  static void set(std::uint64_t seed);
  static std::uint64_t value();
  // A generator for one purpose ("cross-promotion shuffle"): the n-th call for a purpose in a run gets the same
  // stream whenever the seed is the same, and purposes never share a stream.
  static std::mt19937 generator(std::string_view purpose);
  // One long-lived stream for a purpose, begun afresh whenever the seed is set (so a second run in
  // one process, as in tests, makes the choices a fresh process would).
  static std::mt19937& stream(std::string_view purpose);
};

}  // namespace engine
