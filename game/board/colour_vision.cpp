#include "game/board/colour_vision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/state/colour_science.h"

namespace game {

namespace {

Rgb8 toRgb8(const engine::Color& c) {
  auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {q(c.r), q(c.g), q(c.b)};
}

// Signed distances (negative inside) of shapes centred on the origin in a unit of about 1.
double box(double x, double y, double hx, double hy) {
  const double dx = std::abs(x) - hx, dy = std::abs(y) - hy;
  return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0);
}

// `turn` is the angle of a corner and the normals lie halfway between corners, so four sides with
// turn 0 make a diamond, its edges 0.9 * cos(45°) = 0.64 from the centre.
double polygon(double x, double y, int sides, double radius, double turn) {
  // Distance to a regular polygon through its edge normals (exact inside, close enough outside).
  const double step = 2 * std::numbers::pi / sides;
  const double apothem = radius * std::cos(step / 2);
  double d = -1e9;
  for (int i = 0; i < sides; ++i) {
    const double a = turn + step * (i + 0.5);
    d = std::max(d, x * std::cos(a) + y * std::sin(a) - apothem);
  }
  return d;
}

double star(double x, double y) {
  // Five points: the union of two rotated triangles would have six, so use an angular profile.
  const double r = std::hypot(x, y);
  const double a = std::atan2(y, x) + std::numbers::pi / 2;
  const double seg = 2 * std::numbers::pi / 5;
  // fmod keeps the sign of a negative angle, so seg is added and the remainder taken again.
  // Straight up, a is 180 degrees, 36 into its 72-degree segment: t is 0 and the edge lies at 0.9.
  const double t = std::abs(std::fmod(std::fmod(a, seg) + seg, seg) - seg / 2) / (seg / 2);  // 0 at a point, 1 between
  const double edge = 0.9 - 0.5 * t;
  return (r - edge) * 0.7;
}

double shape(int kind, double x, double y) {
  switch (kind) {
    // The disc is kept small and the square fills its box, so that at a dozen pixels the square's
    // corners still tell the two apart.
    case 0: return std::hypot(x, y) - 0.72;                                   // disc
    case 1: return box(x, y, 0.92, 0.92);                                     // square
    case 2: return polygon(x, y + 0.15, 3, 0.95, std::numbers::pi / 2);       // triangle up
    case 3: return polygon(x, y - 0.15, 3, 0.95, -std::numbers::pi / 2);      // triangle down
    case 4: return polygon(x, y, 4, 0.9, 0);                                  // diamond
    case 5: return std::min(std::hypot(x - 0.45, y) - 0.4, std::hypot(x + 0.45, y) - 0.4);  // two dots
    case 6: return std::min(box(x, y, 0.85, 0.25), box(x, y, 0.25, 0.85));    // plus
    case 7: {                                                                 // cross
      const double u = (x + y) * std::numbers::sqrt2 / 2, v = (x - y) * std::numbers::sqrt2 / 2;
      return std::min(box(u, v, 0.95, 0.22), box(u, v, 0.22, 0.95));
    }
    case 8: return star(x, y);                                                // star
    case 9: return box(x, y, 0.85, 0.3);                                      // bar
    case 10: return box(x, y, 0.3, 0.85);                                     // column
    default: return std::max(std::hypot(x, y) - 0.85, -y - 0.05);             // half disc
  }
}

}  // namespace

std::vector<bool> confusableColours(const std::vector<engine::Color>& palette) {
  const std::size_t n = palette.size();
  std::vector<bool> out(n, false);
  std::vector<Rgb8> rgb(n);
  for (std::size_t i = 0; i < n; ++i) rgb[i] = toRgb8(palette[i]);
  for (Deficiency d : kDeficiencies) {
    std::vector<Lab> seen(n);
    for (std::size_t i = 0; i < n; ++i) seen[i] = toLab(simulate(d, rgb[i]));
    // Each pair is tested once and flags both colours. Flags add up over the deficiencies, and
    // equal colours, at distance 0, are flagged too.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (deltaE(seen[i], seen[j]) < kConfusableDe) out[i] = out[j] = true;
  }
  return out;
}

engine::Texture makeSymbol(int index, int size, engine::Color ink) {
  engine::Texture t(size, size);
  if (size <= 0) return t;
  // Wraps any index, negative ones included: 25 gives kind 1 and -1 gives 23. Kind 13 is shape 1
  // drawn hollow.
  const int kind = ((index % kSymbolCount) + kSymbolCount) % kSymbolCount;
  const bool hollow = kind >= kSymbolCount / 2;
  const double px = 2.0 / size;  // one pixel in shape units
  // Small symbols keep an outline 1.6 pixels wide: at size 16 a pixel is 0.125, so the stroke is
  // 0.2 instead of 0.18.
  const double stroke = std::max(0.18, 1.6 * px);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) * px - 1.0, v = (y + 0.5) * px - 1.0;
      double d = shape(kind % (kSymbolCount / 2), u, v);
      // Keeps only the band from -stroke to 0, so the outline grows inward and its outer edge
      // matches the filled shape's.
      if (hollow) d = std::abs(d + stroke / 2) - stroke / 2;
      // d / px is the distance in pixels: half a pixel inside gives full ink, the edge itself
      // half, half a pixel outside none.
      const double cover = std::clamp(0.5 - d / px, 0.0, 1.0);
      if (cover > 0) t.setPixel(x, y, {ink.r, ink.g, ink.b, static_cast<float>(ink.a * cover)});
    }
  }
  t.apply();
  return t;
}

}  // namespace game
