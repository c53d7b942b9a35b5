/*
 * Derives random generators from one process-wide seed, a purpose string and a per-purpose call
 * count. The seed is drawn lazily by value(), so set() has to run before the first draw that must
 * repeat. stream() keeps what generator() builds, and set() drops both counts and kept streams.
 */
#include "engine/core/run_seed.h"

#include <map>
#include <optional>
#include <string>

namespace engine {
namespace {
struct SeedState {
  std::optional<std::uint64_t> seed;
  std::map<std::string, std::uint64_t, std::less<>> calls;
  std::map<std::string, std::mt19937, std::less<>> streams;
};
SeedState& state() {
  static SeedState s;
  return s;
}
// 64-bit FNV-1a, then a SplitMix64 finaliser: stable across builds and platforms.
std::uint64_t mix(std::uint64_t h) {
  h += 0x9e3779b97f4a7c15ull;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}
}  // namespace

void RunSeed::set(std::uint64_t seed) {
  state().seed = seed;
  state().calls.clear();
  state().streams.clear();
}

std::uint64_t RunSeed::value() {
  auto& s = state();
  if (!s.seed) {
    std::random_device rd;
    s.seed = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }
  return *s.seed;
}

std::mt19937 RunSeed::generator(std::string_view purpose) {
  auto& s = state();
  auto it = s.calls.find(purpose);
  if (it == s.calls.end()) it = s.calls.emplace(std::string(purpose), 0).first;
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : purpose) h = (h ^ c) * 1099511628211ull;
  // The count goes in as 1 on the first call and 2 on the second, so repeated calls get different
  // seeds.
  const std::uint64_t k = mix(value() ^ mix(h) ^ mix(it->second++ + 1));
  std::seed_seq seq{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k >> 32)};
  return std::mt19937(seq);
}

// The first use takes one count from generator() for that purpose. The returned reference dangles
// once set() clears the map.
std::mt19937& RunSeed::stream(std::string_view purpose) {
  auto& streams = state().streams;
  auto it = streams.find(purpose);
  if (it == streams.end()) it = streams.emplace(std::string(purpose), generator(purpose)).first;
  return it->second;
}

}  // namespace engine
