#pragma once
// Contrast as the WCAG measures it, between colours read from a rendered frame: relative
// luminance of sRGB, and the ratio (L1 + 0.05) / (L2 + 0.05) of the lighter to the darker.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace testsupport {

inline float relativeLuminance(const engine::Color& c) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

inline float contrastRatio(const engine::Color& a, const engine::Color& b) {
  const float la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace testsupport
