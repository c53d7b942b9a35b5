#pragma once
// An RGBA image with 8 bits per channel, addressed as the game addresses cells:
// x from 0 at the left, y from 0 at the BOTTOM row. Pixels are stored bottom row first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/tracked.h"

namespace engine {

class Texture {
 public:
  Texture() = default;
  // A fully transparent image; negative sizes are taken as 0.
  Texture(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // Channels as c / 255. Reads outside the image clamp to the nearest edge pixel (an empty image reads clear).
  Color getPixel(int x, int y) const;
  // Writes outside the image are ignored. Channels are clamped to 0..1 and rounded to 8 bits.
  void setPixel(int x, int y, Color c);

  // Raw RGBA bytes, bottom row first, width * height * 4 bytes.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& mutableBytes() { return bytes_; }
  // width * height * 4: the size bytes() has unless a caller resized it.
  std::size_t byteCount() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
  }

  // Point filtering (crisp pixels) when drawn scaled; on by default for pixel art.
  bool pointFilter = true;

  // Marks the pixels as changed so renderers re-upload them; version() counts the marks.
  void apply() {
    ++version_;
    bumpRenderEpoch();
  }
  std::uint64_t version() const { return version_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t version_ = 0;
};

}  // namespace engine
