// The digits of the board's numbers: '0'-'9' rasterised once per pixel size, cropped to their
// common ink rows, in one small texture with a white block for hairlines.
#include "engine/gfx/renderer/sdl_renderer.h"

#include <cstring>

#include "engine/io/resources.h"

namespace engine::rendering {

// Characters other than digits add nothing, just as drawItems skips them when drawing, so the
// width used for centring matches what is drawn.
int numberWidth(const DigitAtlas& a, const std::string& number) {
  int total = 0;
  for (char ch : number)
    if (ch >= '0' && ch <= '9') total += a.w[ch - '0'];
  return total;
}
// Digits are about 0.72 em high.
int digitSize(float h) { return std::max(4, static_cast<int>(std::lround(h * kDigitHeight / 0.72f))); }

// Returns the cached atlas for this pixel size, or builds it on first use. Null means the surface
// or texture could not be made; nothing is cached then, so the next call tries again.
DigitAtlas* SdlRenderer::digitAtlas(int size) {
  if (auto it = digits_.find(size); it != digits_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (!text_) text_ = std::make_unique<TextRaster>(Resources::root() / "fonts");
  TextStyle style;
  style.size = size;
  style.bold = true;
  SDL_Surface* glyphs[10] = {};
  // These starting values lose to the first inked row found; with no ink at all, bottom stays
  // below top and the atlas height becomes 0, which drawItems checks before drawing numbers.
  int top = 1 << 20, bottom = -1, height = 1 << 20, width = 0;
  for (int d = 0; d < 10; ++d) {
    glyphs[d] = text_->render(std::string(1, static_cast<char>('0' + d)), style, 0);
    SDL_Surface* g = glyphs[d];
    if (!g) continue;
    height = std::min(height, g->h);
    width += g->w;
    for (int y = 0; y < g->h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(g->pixels) + y * g->pitch;
      bool ink = false;
      // Byte 3 of a pixel is read as its alpha; coverage of 40 or less does not count as ink, so
      // faint edge rows do not enlarge the crop.
      for (int x = 0; x < g->w && !ink; ++x) ink = row[x * 4 + 3] > 40;
      if (ink) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  DigitAtlas a;
  // Both ends are inclusive: ink in rows 5 to 16 gives a height of 12. One crop for all ten digits
  // keeps them aligned with each other.
  a.h = bottom >= top ? bottom - top + 1 : 0;
  // Two clear columns, then the four-pixel white block: glyphs 60 wide in total give whiteX 62 and
  // texW 66.
  a.texW = width + 2 + 4;
  // At least 4 rows, so the white block fits even when the digits are shorter.
  a.texH = std::max(a.h, 4);
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, a.texW, a.texH, 32, SDL_PIXELFORMAT_RGBA32);
  if (!canvas) {
    for (SDL_Surface* g : glyphs)
      if (g) SDL_FreeSurface(g);
    return nullptr;
  }
  SDL_memset(canvas->pixels, 0, static_cast<std::size_t>(canvas->pitch) * static_cast<std::size_t>(canvas->h));
  int x = 0;
  for (int d = 0; d < 10; ++d) {
    SDL_Surface* g = glyphs[d];
    a.x[d] = x;
    // A digit that failed to render gets width 0 and takes no room in a number.
    a.w[d] = g ? g->w : 0;
    if (!g) continue;
    for (int y = 0; y < a.h && top + y < std::min(height, g->h); ++y)
      std::memcpy(static_cast<std::uint8_t*>(canvas->pixels) + y * canvas->pitch + x * 4,
                  static_cast<const std::uint8_t*>(g->pixels) + (top + y) * g->pitch, static_cast<std::size_t>(g->w) * 4);
    x += g->w;
    SDL_FreeSurface(g);
  }
  a.whiteX = x + 2;
  for (int y = 0; y < 4; ++y)
    std::memset(static_cast<std::uint8_t*>(canvas->pixels) + y * canvas->pitch + a.whiteX * 4, 255, 16);
  auto rec = std::make_shared<TexRecord>();
  rec->tex = SDL_CreateTextureFromSurface(r_, canvas);
  SDL_FreeSurface(canvas);
  if (!rec->tex) return nullptr;
  SDL_SetTextureBlendMode(rec->tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(rec->tex, SDL_ScaleModeNearest);
  rec->w = a.texW;
  rec->h = a.texH;
  a.tex = rec->tex;
  a.record = rec;
  a.lastUsed = frame_;
  return &digits_.emplace(size, std::move(a)).first->second;
}

}  // namespace engine::rendering
