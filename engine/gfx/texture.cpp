#include "engine/gfx/texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {
namespace {
std::uint8_t toByte(float c) {
  // NaN reads as 0 rather than reaching an undefined float-to-int conversion.
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(c * 255.0f));
}
}  // namespace

Texture::Texture(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  bytes_.assign(byteCount(), 0);
}

Color Texture::getPixel(int x, int y) const {
  // bytes_ is reachable through mutableBytes(); a caller that resized it must not cause a wild read.
  if (empty() || bytes_.size() < byteCount()) return Color::clear();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {bytes_[i] / 255.0f, bytes_[i + 1] / 255.0f, bytes_[i + 2] / 255.0f, bytes_[i + 3] / 255.0f};
}

void Texture::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || bytes_.size() < byteCount()) return;
  const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
  bytes_[i] = toByte(c.r);
  bytes_[i + 1] = toByte(c.g);
  bytes_[i + 2] = toByte(c.b);
  bytes_[i + 3] = toByte(c.a);
}

}  // namespace engine
