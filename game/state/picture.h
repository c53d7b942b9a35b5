#pragma once
// The picture model: cell coordinates, the target-colour grid, the palette and the two ways
// colours are compared.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/texture.h"

namespace game {

using engine::Color;

// A cell coordinate: x from 0 at the left, y from 0 at the bottom. Any negative part means no cell.
struct Index {
  std::int32_t x = -1;
  std::int32_t y = -1;
  constexpr Index() = default;
  constexpr Index(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}
  constexpr bool isCell() const { return x >= 0 && y >= 0; }
  constexpr bool operator==(const Index&) const = default;
};

// All four channels equal as floats: palette membership and position.
constexpr bool colorsEqual(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The squared channel distance below 9.99999944e-11 (bits 0x2EDBE6FE), in 32-bit floats: whether
// paint is correct, which cells carry a colour, and whether a grid position is a hole.
bool colorsMatch(const Color& a, const Color& b);

// Target colours by cell, [width][height]; holes hold transparent black.
class ColorGrid {
 public:
  ColorGrid() : ColorGrid(1, 1) {}
  ColorGrid(int width, int height)
      : width_(width), height_(height), cells_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  const Color& at(int x, int y) const { return cells_[index(x, y)]; }
  Color& at(int x, int y) { return cells_[index(x, y)]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
  }
  int width_, height_;
  std::vector<Color> cells_;
};

struct PictureModel {
  ColorGrid colors;
  std::vector<Color> palette;
};

// Scans columns left to right, each bottom to top: a pixel with alpha above 0 is a cell with that
// colour, and each colour not yet in the palette (by exact equality) is appended.
PictureModel scanPicture(const engine::Texture& img);

// Palette position of c by exact equality, or -1.
int paletteIndex(const std::vector<Color>& palette, const Color& c);

}  // namespace game
