#pragma once
// Comparing two frames pixel by pixel.
#include <cmath>

#include "engine/gfx/texture.h"

namespace test_support {

// Pixels whose colours differ by more than a rounding step; -1 when the sizes differ.
inline int differingPixels(const engine::Texture& a, const engine::Texture& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const engine::Color p = a.getPixel(x, y), q = b.getPixel(x, y);
      n += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.02f ? 1 : 0;
    }
  return n;
}

// A frame redrawn in parts differs from one drawn whole only at the edges of smoothed sprites
// that a redrawn rectangle cuts (the software renderer samples a clipped scaled copy a little
// differently): a few hundred pixels of a 720 x 1280 frame. A misplaced or missing widget is
// thousands.
constexpr int kPartialRedrawEdgePixels = 1000;

}  // namespace test_support
