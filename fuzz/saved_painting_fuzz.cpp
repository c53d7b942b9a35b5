// Feeds arbitrary files to the saved-painting reader exactly as the game meets them: as "1.PNG"
// in the data folder, read for a picture whose size comes from the input's first two bytes. It
// must never crash, throw or hang, and what it gives back is within its bounds.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "fuzz/fuzz_driver.h"
#include "game/state/saved_painting.h"
#include "engine/io/player_data.h"

namespace {

engine::Engine& engineOnce() {
  static engine::Engine* e = [] {
    engine::setLogToStderr(false);
    auto* made = new engine::Engine();
    engine::setDataFolder(*made, std::make_unique<engine::DataFolder>(fuzz::scratchFolder("painting")));
    return made;
  }();
  return *e;
}

void feed(std::string_view input) {
  if (input.size() < 2) return;
  auto& folder = engine::dataFolder(engineOnce());
  const int w = 1 + static_cast<unsigned char>(input[0]) % 64, h = 1 + static_cast<unsigned char>(input[1]) % 64;
  {
    std::ofstream out(folder.root() / "1.PNG", std::ios::binary | std::ios::trunc);
    out.write(input.data() + 2, static_cast<std::streamsize>(input.size() - 2));
  }
  auto painting = game::readSavedPainting(1, w, h);
  if (painting) {
    fuzz::require(!painting->empty(), "a painting has pixels");
    fuzz::require(painting->width() <= 2 * w + 64 && painting->height() <= 2 * h + 64, "decoded size is bounded");
    fuzz::require(input.size() - 2 <= game::maxSavedPaintingBytes(w, h), "an oversized file was read");
  } else {
    // Unusable files are set aside, never left in the painting's place to be replaced unseen...
    std::error_code ec;
    fuzz::require(!std::filesystem::exists(folder.root() / "1.PNG", ec), "an unusable painting stays in place");
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder.root(), ec)) std::filesystem::remove(e.path(), ec);
}

std::string withSize(int w, int h, const engine::Texture& t) {
  auto png = engine::encodePng(t);
  std::string s{static_cast<char>(w - 1), static_cast<char>(h - 1)};
  if (png) s.append(png->begin(), png->end());
  return s;
}

std::vector<std::string> builtInCorpus() {
  engine::Texture small(3, 2);
  small.setPixel(1, 1, {1, 0, 0, 1});
  return {
      withSize(3, 2, small),
      withSize(2, 5, small),                  // another size than the picture's
      withSize(1, 1, engine::Texture(40, 40)),  // far larger than the picture
      std::string("\x02\x01") + "\x89PNG\r\n\x1a\n",
      std::string("\x02\x01") + "not a png at all",
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

TESSERA_FUZZ_MAIN("saved_painting_fuzz", builtInCorpus, feed)
