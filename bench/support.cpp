#include "bench/support.h"

#include <filesystem>
#include <fstream>

#include "engine/io/resources.h"
#include "engine/ui/atlas.h"

namespace bench {

std::string useRealAssets() {
  const std::filesystem::path root = TESSERA_ASSETS_DIR;
  engine::Resources::setRoot(root);
  // The atlas is loaded once per process from the folder current at its first use: this makes
  // sure that is the shipped one, whichever benchmark runs first.
  const engine::Atlas& atlas = engine::Atlas::main();
  if (atlas.sprites().empty() || atlas.pages().empty()) return "the atlas did not load from " + root.string();
  for (const auto& page : atlas.pages())
    if (!page || page->empty()) return "an atlas page did not load from " + root.string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(root / "fonts" / "ui.ttf", ec)) return "no fonts/ui.ttf in " + root.string();
  return {};
}

std::string checkDrawn(engine::Renderer& r, double share) {
  if (std::string e = useRealAssets(); !e.empty()) return e;
  auto shot = r.readPixels();
  if (!shot || shot->width() == 0) return "the frame could not be read back";
  long lit = 0;
  for (int y = 0; y < shot->height(); ++y)
    for (int x = 0; x < shot->width(); ++x) {
      const engine::Color c = shot->getPixel(x, y);
      if (c.r + c.g + c.b > 0.02f) ++lit;
    }
  const double got = static_cast<double>(lit) / (static_cast<double>(shot->width()) * shot->height());
  if (got < share)
    return "only " + std::to_string(static_cast<int>(got * 100)) + "% of the screen is drawn (expected " +
           std::to_string(static_cast<int>(share * 100)) + "%): sprites are missing";
  return {};
}

engine::Color pixelAt(engine::Renderer& r, engine::Vec2 screen) {
  auto shot = r.readPixels();
  if (!shot) return engine::Color::clear();
  const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
  if (x < 0 || y < 0 || x >= shot->width() || y >= shot->height()) return engine::Color::clear();
  return shot->getPixel(x, y);
}

double peakMegabytes() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      in >> kb;
      return kb / 1024.0;
    }
    std::getline(in, key);
  }
  return -1;
}

}  // namespace bench
