#include "game/board/board_sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "game/services/theme.h"

namespace game::board_sprites {

namespace {

constexpr int kSub = 4;  // subsamples per axis for edge coverage

// Fills a px x px texture: shade(u, v) gives the colour at a point of the unit square (v up) and
// the pixel takes the mean over its subsamples, so edges come out anti-aliased.
template <class F>
engine::Texture paint(int px, F shade) {
  px = std::max(px, 1);
  engine::Texture t(px, px);
  const float inv = 1.f / static_cast<float>(px * kSub);
  for (int y = 0; y < px; ++y)
    for (int x = 0; x < px; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const engine::Color c = shade((static_cast<float>(x * kSub + sx) + 0.5f) * inv,
                                        (static_cast<float>(y * kSub + sy) + 0.5f) * inv);
          // Premultiplied mean, so a half-covered edge keeps its colour and halves its opacity.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      if (a <= 0) continue;
      t.setPixel(x, y, {r / a, g / a, b / a, a / static_cast<float>(kSub * kSub)});
    }
  return t;
}

constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr engine::Color kNone{0, 0, 0, 0};
constexpr engine::Color kBadge{0.16f, 0.2f, 0.3f, 0.92f};
constexpr engine::Color kFindBlue{0.2f, 0.48f, 0.9f, 1};

float distToSegment(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.f, 1.f) : 0.f;
  const float ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Inside the triangle abc (any winding).
bool inTriangle(float px, float py, std::array<float, 6> t) {
  auto side = [&](int i, int j) {
    return (t[2 * j] - t[2 * i]) * (py - t[2 * i + 1]) - (t[2 * j + 1] - t[2 * i + 1]) * (px - t[2 * i]);
  };
  const float a = side(0, 1), b = side(1, 2), c = side(2, 0);
  return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

}  // namespace

int markLevel(float px) {
  static constexpr std::array<int, 11> levels{4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};
  for (int l : levels)
    if (static_cast<float>(l) >= px) return l;
  return levels.back();
}

namespace {
float relativeLuminance(const engine::Color& c) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
// What lies under a translucent cell: the board's page, light by day and dark by night.
const engine::Color& boardPage() {
  static constexpr engine::Color kDay{0.93f, 0.95f, 0.98f, 1};
  return Theme::isNight() ? Theme::night().page : kDay;
}
}  // namespace

engine::Color betterInk(const engine::Color& shown, const engine::Color& dark, const engine::Color& light) {
  const float l = relativeLuminance(shown) + 0.05f;
  const float onDark = l / (relativeLuminance(dark) + 0.05f), onLight = (relativeLuminance(light) + 0.05f) / l;
  return onDark >= onLight ? dark : light;
}

engine::Color contrastInk(const engine::Color& under, const engine::Color& dark, const engine::Color& light) {
  const float a = std::clamp(under.a, 0.f, 1.f);
  const engine::Color& page = boardPage();
  const engine::Color shown{page.r + (under.r - page.r) * a, page.g + (under.g - page.g) * a, page.b + (under.b - page.b) * a, 1};
  return betterInk(shown, dark, light);
}


engine::Color contrastInk(const engine::Color& under) {
  return contrastInk(under, {0.06f, 0.07f, 0.12f, 1}, {1, 1, 1, 1});
}

engine::Texture cellMark(int px) {
  const float n = static_cast<float>(std::max(px, 1));
  if (n <= 12) {
    // Seen from far no digit shows (the level of 12 serves cells of 8 to 12 pixels): a shade over the whole cell, so the colour's cells read as one
    // dark shape against the light greys of the rest.
    return paint(px, [](float, float) { return engine::Color{1, 1, 1, 0.72f}; });
  }
  // A solid frame and a soft shade inside it. The board draws the cells' numbers after the marks,
  // so the digit stays crisp on top: nothing but the shade lies under it, and nothing crosses it.
  const float frame = std::clamp(std::round(n * 0.09f), 1.f, 6.f) / n;
  const float shade = n < 16 ? 0.28f : 0.16f;
  return paint(px, [=](float u, float v) {
    if (u < frame || v < frame || u > 1 - frame || v > 1 - frame) return kWhite;
    return engine::Color{1, 1, 1, shade};
  });
}

engine::Texture disc(int px) {
  return paint(px, [](float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) < 0.5f ? kWhite : kNone; });
}

engine::Texture ring(int px, float inner) {
  return paint(px, [inner](float u, float v) {
    const float r = 2 * std::hypot(u - 0.5f, v - 0.5f);
    return r < 1 && r >= inner ? kWhite : kNone;
  });
}

namespace {

// For each pixel of a ring px across: how much of it the ring covers, and where on the turn it
// lies (its centre and half its width, in turns clockwise from twelve o'clock). Made once per
// size, so drawing a ring again as its colour is painted is a blend per pixel.
struct RingPixel {
  float cover = 0, turn = 0, halfWidth = 0;
};

const std::vector<RingPixel>& ringTable(int px) {
  static std::map<int, std::vector<RingPixel>> tables;
  auto [it, made] = tables.try_emplace(px);
  if (!made) return it->second;
  const float outer = 0.5f, inner = 0.5f - 0.11f;
  const engine::Texture rim = paint(px, [=](float u, float v) {
    const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
    return r > outer || r < inner ? kNone : kWhite;
  });
  const float step = 1.f / static_cast<float>(px);
  it->second.resize(static_cast<std::size_t>(px) * static_cast<std::size_t>(px));
  for (int y = 0; y < px; ++y)
    for (int x = 0; x < px; ++x) {
      RingPixel& p = it->second[static_cast<std::size_t>(y) * static_cast<std::size_t>(px) + static_cast<std::size_t>(x)];
      p.cover = rim.getPixel(x, y).a;
      if (p.cover <= 0) continue;
      const float dx = (static_cast<float>(x) + 0.5f) * step - 0.5f, dy = (static_cast<float>(y) + 0.5f) * step - 0.5f;
      p.turn = std::atan2(dx, dy) / (2 * std::numbers::pi_v<float>);
      if (p.turn < 0) p.turn += 1;
      p.halfWidth = 0.5f * step / (2 * std::numbers::pi_v<float> * std::sqrt(dx * dx + dy * dy));
    }
  return it->second;
}

}  // namespace

engine::Texture progressRing(int px, float progress) {
  progress = std::clamp(progress, 0.f, 1.f);
  px = std::max(px, 1);
  const std::vector<RingPixel>& table = ringTable(px);
  engine::Texture t(px, px);
  constexpr float kTrack = 0.3f;
  for (int y = 0; y < px; ++y)
    for (int x = 0; x < px; ++x) {
      const RingPixel& p = table[static_cast<std::size_t>(y) * static_cast<std::size_t>(px) + static_cast<std::size_t>(x)];
      if (p.cover <= 0) continue;
      // The share of the pixel's width the arc reaches over.
      const float arc = progress >= 1 ? 1.f
                        : progress <= 0 ? 0.f
                        : std::clamp((progress - (p.turn - p.halfWidth)) / (2 * p.halfWidth), 0.f, 1.f);
      t.setPixel(x, y, {1, 1, 1, p.cover * (arc + (1 - arc) * kTrack)});
    }
  return t;
}

engine::Texture edgeArrow(int px) {
  return paint(px, [](float u, float v) {
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.5f) return kNone;
    if (r > 0.44f) return kWhite;  // a light rim keeps the badge clear of dark cells
    if (inTriangle(u, v, {0.78f, 0.5f, 0.36f, 0.76f, 0.36f, 0.24f})) return kWhite;
    if (u > 0.2f && u < 0.4f && std::abs(v - 0.5f) < 0.08f) return kWhite;
    return kBadge;
  });
}

engine::Texture findIcon(int px) {
  return paint(px, [](float u, float v) {
    const float dx = u - 0.5f, dy = v - 0.5f;
    if (dx * dx + dy * dy > 0.25f) return kNone;
    // The lens, up and left of the centre, its handle down to the right, a dot for the cell.
    const float lx = u - 0.44f, ly = v - 0.56f;
    const float lr = std::sqrt(lx * lx + ly * ly);
    if (std::abs(lr - 0.2f) < 0.045f) return kWhite;
    if (lr < 0.07f) return kWhite;
    if (distToSegment(u, v, 0.6f, 0.4f, 0.76f, 0.24f) < 0.06f) return kWhite;
    return kFindBlue;
  });
}

engine::Texture undoArrow(int px, bool redo) {
  static constexpr engine::Color kDisc{0.36f, 0.55f, 0.94f, 1}, kRim{0.27f, 0.42f, 0.75f, 1};
  return paint(px, [redo](float u, float v) {
    if (redo) u = 1 - u;
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.5f) return kNone;
    // The arc: a little more than half a ring about (0.5, 0.42), from the right over the top.
    const float ax = u - 0.5f, ay = v - 0.42f;
    const float a = std::atan2(ay, ax) * 180.f / std::numbers::pi_v<float>;  // 0 to the right
    if (std::abs(std::sqrt(ax * ax + ay * ay) - 0.2f) < 0.055f && a >= -35.f && a <= 178.f) return kWhite;
    // The head at the arc's left end, pointing down.
    const float hx = u - 0.3f, hy = v - 0.42f;
    if (hy <= 0.02f && hy >= -0.16f && std::abs(hx) <= (hy + 0.16f) * 0.75f) return kWhite;
    return r > 0.44f && v < 0.5f ? kRim : kDisc;  // a darker rim below, as the other controls have
  });
}

}  // namespace game::board_sprites
