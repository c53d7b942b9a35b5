/*
 * Checks that a benchmark's figures come from real art: the asset folder before the run, the drawn
 * pixels after it. Each check answers with a string, empty for a pass and otherwise the reason,
 * which callers hand to failed() to stop the benchmark. The asset check sets the process-wide
 * resource root and loads the atlas, so it must run before a renderer opens its fonts. The pixel
 * checks read back the last frame, so one must have been drawn first.
 */
#include "bench/support.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>
#include <fstream>

#include "engine/io/resources.h"
#include "engine/ui/atlas.h"
#include "engine/ui/widget.h"

namespace bench {

std::string useRealAssets() {
  const std::filesystem::path root = TESSERA_ASSETS_DIR;
  engine::Resources::setRoot(root);
  // The atlas is loaded once per process from the folder current at its first use: this makes
  // sure that is the shipped one, whichever benchmark runs first.
  const engine::Atlas& atlas = engine::Atlas::main();
  // An empty page list is refused here because the loop below would pass it without testing
  // anything.
  if (atlas.sprites().empty() || atlas.pages().empty()) return "the atlas did not load from " + root.string();
  for (const auto& page : atlas.pages())
    if (!page || page->empty()) return "an atlas page did not load from " + root.string();
  // With an error code the file test answers false on a file system error instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(root / "fonts" / "ui.ttf", ec)) return "no fonts/ui.ttf in " + root.string();
  return {};
}

std::string checkDrawn(engine::Renderer& r, double share) {
  // Repeated here so that missing assets are named as the cause, rather than a low share of lit
  // pixels.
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

std::string checkSprite(engine::Renderer& r, engine::Engine& e, const std::string& object) {
  engine::GameObject* o = e.find(object);
  auto* s = o ? o->getComponent<engine::Sprite>() : nullptr;
  if (!s) return "no sprite on an object named " + object;
  auto shot = r.readPixels();
  if (!shot || shot->width() == 0) return "the frame could not be read back";
  // The UI camera shows world units as logical pixels about the screen's centre.
  const engine::Affine2 m = o->transform.worldMatrix();
  const engine::Vec2 a = m.apply(s->localMin()), b = m.apply(s->localMax());
  const float cx = static_cast<float>(e.screenWidth()) / 2;  // the logical screen is as wide as its shape
  // A mirrored sprite swaps its corners, hence min and max. The box is drawn in by 2 pixels to
  // keep blended edges out: on a 720 wide screen, corners at -100 and 100 give 262 to 458.
  const int x0 = static_cast<int>(std::min(a.x, b.x) + cx) + 2, x1 = static_cast<int>(std::max(a.x, b.x) + cx) - 2;
  const int y0 = static_cast<int>(std::min(a.y, b.y) + 640) + 2, y1 = static_cast<int>(std::max(a.y, b.y) + 640) - 2;
  if (x0 < 0 || y0 < 0 || x1 >= shot->width() || y1 >= shot->height() || x1 - x0 < 4 || y1 - y0 < 4)
    return object + " is not on screen";
  // Sums the three channel differences and ignores alpha: 0.05 on each channel differs (0.15), 0.1
  // on a single one does not.
  auto differ = [](const engine::Color& p, const engine::Color& q) {
    return std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.12f;
  };
  // What lies around it: the pixels just outside its corners, the most common of them.
  std::vector<engine::Color> around;
  // The box was drawn in by 2, so 6 further out lands about 4 pixels beyond the sprite's edge.
  for (auto [x, y] : {std::pair{x0 - 6, y0 - 6}, {x1 + 6, y0 - 6}, {x0 - 6, y1 + 6}, {x1 + 6, y1 + 6}})
    around.push_back(shot->getPixel(std::clamp(x, 0, shot->width() - 1), std::clamp(y, 0, shot->height() - 1)));
  engine::Color backdrop = around[0];
  int best = -1;
  for (const auto& c : around) {
    int n = 0;
    for (const auto& d : around) n += differ(c, d) ? 0 : 1;
    // Each sample matches itself, so the first always replaces -1; on a tie the earlier corner
    // stays.
    if (n > best) best = n, backdrop = c;
  }
  long inked = 0, total = 0;
  bool flat = true;
  const engine::Color first = shot->getPixel(x0, y0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const engine::Color c = shot->getPixel(x, y);
      ++total;
      if (differ(c, backdrop)) ++inked;
      if (differ(c, first)) flat = false;
    }
  // At least 30% must differ, in whole numbers: 1500 of 5000 pixels pass, 1499 fail.
  if (inked * 10 < total * 3) return object + " is not drawn: its rectangle shows what lies around it";
  // A plain block unlike its surroundings passes the test above, so only this one catches it.
  if (flat) return object + " is drawn as one flat colour: its sprite's picture is missing";
  return {};
}

std::string checkSprites(engine::Renderer& r, engine::Engine& e, std::initializer_list<const char*> objects) {
  for (const char* o : objects)
    if (std::string why = checkSprite(r, e, o); !why.empty()) return why;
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
    // Drops the rest of the line, so that the next word read is again a key.
    std::getline(in, key);
  }
  return -1;
}

}  // namespace bench
