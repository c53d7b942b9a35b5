// Feeds arbitrary atlas indexes to the atlas reader, with page images beside them as the game
// ships them. It must never crash, throw or hang, and an index it accepts is sound: every sprite
// lies inside its page and its insets inside the sprite.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/png.h"
#include "engine/core/log.h"
#include "engine/ui/atlas.h"
#include "fuzz/fuzz_driver.h"

namespace {

// The static is initialised on the first call only, so the page files are written once and shared
// by all later inputs. The same step turns off logging to stderr, which would otherwise be
// repeated for input after input.
const std::filesystem::path& pagesOnce() {
  static const std::filesystem::path dir = [] {
    engine::setLogToStderr(false);
    auto d = fuzz::scratchFolder("atlas");
    // Both pages are 256 x 128, so sprite "c" in the corpus fills its page exactly and tests the
    // inclusive edge.
    auto png = engine::encodePng(engine::Texture(256, 128));
    for (const char* name : {"atlas_0.png", "atlas_1.png"}) {
      std::ofstream out(d / name, std::ios::binary);
      if (png) out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    std::ofstream(d / "broken.png") << "not a png";
    return d;
  }();
  return dir;
}

void feed(std::string_view input) {
  std::string error;
  auto atlas = engine::Atlas::parse(input, pagesOnce(), error);
  // Both sides are negated to compare as bools: no atlas must go with a non-empty error, and an
  // atlas with an empty one.
  fuzz::require(!atlas == !error.empty(), "a refusal says why, an acceptance says nothing");
  if (!atlas) return;
  for (const auto& [name, s] : atlas->sprites()) {
    // Must come before the page lookup below, which indexes pages() with this number.
    fuzz::require(s.page >= 0 && s.page < static_cast<int>(atlas->pages().size()), "sprite page exists");
    const auto& page = *atlas->pages()[static_cast<std::size_t>(s.page)];
    fuzz::require(s.x >= 0 && s.y >= 0 && s.w >= 0 && s.h >= 0, "sprite rectangle is not negative");
    fuzz::require(s.x + s.w <= page.width() && s.y + s.h <= page.height(), "sprite lies inside its page");
    // Insets 0 and 2 share the width, 1 and 3 the height. Sprite "b" has 1 + 3 = 4 within 30 and 2
    // + 4 = 6 within 40.
    fuzz::require(s.border[0] + s.border[2] <= s.w && s.border[1] + s.border[3] <= s.h, "insets fit the sprite");
  }
}

// Two well-formed indexes come first, then a page that is no PNG, a path leading out of the
// folder, wrong types, coordinates whose sums exceed a 32-bit int, deep nesting and invalid UTF-8.
std::vector<std::string> builtInCorpus() {
  return {
      R"({"pages": ["atlas_0.png"], "sprites": {"a": {"page": 0, "x": 0, "y": 0, "w": 32, "h": 32}}})",
      R"({"pages": ["atlas_0.png", "atlas_1.png"], "sprites": {"b": {"page": 1, "x": 10, "y": 20, "w": 30,
         "h": 40, "border": [1, 2, 3, 4]}, "c": {"x": 0, "y": 0, "w": 256, "h": 128}}})",
      R"({"pages": ["broken.png"], "sprites": {}})",
      R"({"pages": ["../atlas_0.png"], "sprites": {}})",
      R"({"pages": ["atlas_0.png"], "sprites": {"a": {"page": "0", "x": null, "w": 1e9, "h": -1}}})",
      R"({"pages": ["atlas_0.png"], "sprites": {"a": {"x": 2147483647, "y": 2147483647, "w": 2147483647, "h": 1}}})",
      std::string(5000, '['),
      "{\"pages\": [\"atlas_0.png\"], \"sprites\": {\"\xff\xfe\": {}}}",
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

// Takes builtInCorpus uncalled: the plain driver's main() calls it, while the libFuzzer build only
// mentions it.
TESSERA_FUZZ_MAIN("atlas_json_fuzz", builtInCorpus, feed)
