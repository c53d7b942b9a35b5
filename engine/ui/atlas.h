#pragma once
// The sprite atlas: assets/ui/atlas.json names rectangles in page images.
//   {"pages": ["atlas_0.png"], "sprites": {"rect": {"page": 0, "x": 0, "y": 0, "w": 32, "h": 32,
//    "border": [l, b, r, t]}}}
// x, y is the sprite's top-left pixel in its page; w, h its pixel size, which is also its
// "pixel-perfect" size in UI units; border holds 9-slice insets for sliced sprites.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/texture.h"

namespace engine {

struct AtlasSprite {
  int page = 0;
  int x = 0, y = 0, w = 0, h = 0;
  int border[4] = {0, 0, 0, 0};  // left, bottom, right, top
};

class Atlas {
 public:
  // Loads an atlas index and its pages; nullptr with a log line when it cannot. Every field is
  // checked (types, ranges, rectangles inside their page); `error` gets the file and what is
  // wrong, e.g. "…/atlas.json: sprites."rect".w: expected a whole number, found a text".
  static std::shared_ptr<Atlas> load(const std::string& jsonPath, std::string* error = nullptr);
  // The same check on an index's text; page images are read from dir.
  static std::shared_ptr<Atlas> parse(std::string_view text, const std::filesystem::path& dir, std::string& error);
  // The game's atlas (assets/ui/atlas.json), loaded on first use; an empty atlas if it fails.
  static Atlas& main();
  // Loads the game's atlas if it is not yet loaded; false with the reason if it failed.
  static bool checkMain(std::string& error);

  const AtlasSprite* find(const std::string& name) const;
  bool has(const std::string& name) const { return find(name) != nullptr; }
  const std::vector<std::shared_ptr<Texture>>& pages() const { return pages_; }
  const std::map<std::string, AtlasSprite>& sprites() const { return sprites_; }

 private:
  std::vector<std::shared_ptr<Texture>> pages_;
  std::map<std::string, AtlasSprite> sprites_;
};

}  // namespace engine
