/*
 * Turns a picture's texture into a grid of target colours and a palette, and provides the tolerant
 * colour comparison and the exact palette lookup.
 */
#include "game/state/picture.h"

#include <bit>

namespace game {

bool colorsMatch(const Color& a, const Color& b) {
  constexpr float kLimit = std::bit_cast<float>(0x2EDBE6FEu);
  float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  float sum = dr * dr + dg * dg + db * db + da * da;
  // The limit absorbs float rounding only: one 8-bit step in one channel already gives (1/255)²,
  // about 1.5e-5, far above it.
  return sum < kLimit;
}

int paletteIndex(const std::vector<Color>& palette, const Color& c) {
  for (std::size_t i = 0; i < palette.size(); ++i)
    if (colorsEqual(palette[i], c)) return static_cast<int>(i);
  return -1;
}

PictureModel scanPicture(const engine::Texture& img) {
  PictureModel m{ColorGrid(img.width(), img.height()), {}};
  const auto& bytes = img.bytes();
  for (int x = 0; x < img.width(); ++x) {
    for (int y = 0; y < img.height(); ++y) {
      // Rows are stored bottom first: the same layout getPixel reads.
      const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * img.width() + x) * 4];
      if (p[3] == 0) {
        m.colors.at(x, y) = Color::clear();
        continue;
      }
      Color c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
      m.colors.at(x, y) = c;
      // Colours are only ever appended, so positions already handed out stay valid during the
      // scan.
      if (paletteIndex(m.palette, c) < 0) m.palette.push_back(c);
    }
  }
  return m;
}

}  // namespace game
