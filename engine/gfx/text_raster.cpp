/*
 * Turns UTF-8 text into RGBA surfaces with SDL_ttf. render() cuts the text at newlines,
 * renderLine() splits each line into runs that one font can draw, and compositeOver() joins the
 * runs into a line and the lines into the result. Both get their fonts from font(), which opens
 * one per face and size and keeps it in a set of faces shared by the rasters of one folder for the
 * life of the process. Because those fonts are shared, style and outline are put back after use.
 * Callers own the returned surface and must expect null.
 */
#include "engine/gfx/text_raster.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "engine/core/log.h"

namespace engine {
namespace {

// Decodes one UTF-8 code point at s[i], advancing i; malformed bytes give U+FFFD.
std::uint32_t nextCodePoint(const std::string& s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  // A sequence cut off by the end of the string: a two-byte lead as the last byte gives i + 1 ==
  // size. Only the lead is skipped.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload: for C3 A9, C3 & 1F is 3, and 3 << 6 | 29 gives E9.
  std::uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((c >> 6) != 0x2) {
      // Stops on the offending byte without consuming it, so it is decoded next as a start of its
      // own.
      i += static_cast<std::size_t>(k);
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// A fully transparent canvas of at least 1x1, owned by the caller; null when SDL cannot make it.
SDL_Surface* newCanvas(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_RGBA32);
  if (s) SDL_memset(s->pixels, 0, static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h));
  return s;
}

// Straight-alpha "source over" of src onto dst at (x, y); both RGBA32.
void compositeOver(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
  for (int sy = 0; sy < src->h; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= dst->h) continue;
    auto* srow = static_cast<std::uint8_t*>(src->pixels) + sy * src->pitch;
    auto* drow = static_cast<std::uint8_t*>(dst->pixels) + dy * dst->pitch;
    for (int sx = 0; sx < src->w; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= dst->w) continue;
      const std::uint8_t* s = srow + sx * 4;
      std::uint8_t* d = drow + dx * 4;
      float sa = s[3] / 255.0f, da = d[3] / 255.0f;
      // Past this check oa is at least sa, so the division below is never by zero.
      if (sa <= 0) continue;
      float oa = sa + da * (1 - sa);
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::lround((s[c] * sa + d[c] * da * (1 - sa)) / oa));
      d[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
    }
  }
}

// Takes over s and frees it even when the conversion fails. Null passes through, so a failed
// SDL_ttf call can be handed in directly.
SDL_Surface* toRgba(SDL_Surface* s) {
  if (!s) return nullptr;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return c;
}

// Alpha is forced opaque here; renderLine() applies the outline's own opacity to the finished
// pixels.
SDL_Color toSdl(const Color& c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b), 255};
}

}  // namespace

// The font files of one assets folder, each read into memory once, and their fonts by size.
struct TextRaster::Faces {
  std::vector<std::string> files;  // [0] Latin, [1] CJK (either may be empty)
  std::vector<std::vector<char>> bytes;
  // Keyed by face and clamped size. A null value records an open that failed, so it is not tried
  // again.
  std::map<std::pair<int, int>, TTF_Font*> fonts;
  bool read[2] = {false, false};
  // At process exit, before the bytes they read from go (SDL_ttf itself is never shut down).
  ~Faces() {
    for (auto& [key, f] : fonts)
      if (f) TTF_CloseFont(f);
  }
};

namespace {

// Counted per face over all folders, once for each size font() tries to open from loaded bytes;
// cached sizes add nothing.
int gOpened[2] = {0, 0};

// Returns exactly two entries, matching the face numbers 0 and 1, with an empty string where no
// file was found.
std::vector<std::string> findFaces(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  if (fs::is_regular_file(dir / "ui.ttf", ec)) files.push_back((dir / "ui.ttf").string());
  std::string cjk;
  if (fs::is_directory(dir, ec)) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      auto ext = e.path().extension().string();
      if ((ext == ".ttf" || ext == ".otf") && e.path().filename() != "ui.ttf") found.push_back(e.path());
    }
    // Directory order is unspecified; sorting makes the same file win each time.
    std::sort(found.begin(), found.end());
    if (!found.empty()) cjk = found.front().string();
  }
  if (files.empty()) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static bool said = false;
    if (!said) {
      said = true;
      log(fs::is_regular_file(dejavu, ec) ? "text: fonts/ui.ttf missing, using DejaVu Sans"
                                          : "text: no font found, labels draw nothing");
    }
    files.push_back(fs::is_regular_file(dejavu, ec) ? dejavu : "");
  }
  files.push_back(cjk);
  return files;
}

}  // namespace

TextRaster::TextRaster(const std::filesystem::path& fontDir) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    log(std::string("text: SDL_ttf could not start: ") + TTF_GetError());
    return;
  }
  // One set of faces per font folder (tests point the assets elsewhere now and then).
  static std::map<std::filesystem::path, std::unique_ptr<Faces>> byRoot;
  // Entries are never erased, so the raw pointer kept in faces_ stays good. The folder is searched
  // only on its first use.
  auto& slot = byRoot[fontDir];
  if (!slot) {
    slot = std::make_unique<Faces>();
    slot->files = findFaces(fontDir);
    slot->bytes.resize(slot->files.size());
  }
  faces_ = slot.get();
}

TextRaster::~TextRaster() = default;

int TextRaster::opened(int face) { return face == 0 || face == 1 ? gOpened[face] : 0; }

TTF_Font* TextRaster::font(int which, int size) {
  if (!faces_ || which < 0 || which >= static_cast<int>(faces_->files.size())) return nullptr;
  const auto w = static_cast<std::size_t>(which);
  const std::string& file = faces_->files[w];
  if (file.empty()) return nullptr;
  // Clamped before the key is made, so sizes 512 and 600 share one font.
  size = std::clamp(size, 1, 512);
  auto key = std::make_pair(which, size);
  if (auto it = faces_->fonts.find(key); it != faces_->fonts.end()) return it->second;
  if (!faces_->read[w]) {
    // Set before reading, so a file that cannot be read is tried and logged once, not for every
    // size.
    faces_->read[w] = true;
    if (std::ifstream in(file, std::ios::binary); in)
      faces_->bytes[w].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (faces_->bytes[w].empty()) log("text: font could not be read: " + file);
  }
  const std::vector<char>& data = faces_->bytes[w];
  TTF_Font* f = nullptr;
  if (!data.empty()) {
    // The bytes outlive the font (they stay for the process), so the font reads them in place.
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    f = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    if (!f) log("text: font could not be opened: " + file);
    ++gOpened[which];
  }
  faces_->fonts[key] = f;
  return f;
}

SDL_Surface* TextRaster::renderLine(const std::string& utf8, const TextStyle& style) {
  TTF_Font* latin = font(0, style.size);
  // The CJK face only for what the Latin one lacks.
  TTF_Font* cjk = nullptr;
  bool cjkTried = false;
  // Opens the second face on first need, so text the Latin face covers never loads it.
  auto fallback = [&]() {
    if (!cjkTried) cjk = font(1, style.size);
    cjkTried = true;
    return cjk;
  };
  if (!latin && !fallback()) return nullptr;
  // Split into runs that one font draws.
  struct Run { TTF_Font* f; std::string text; };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t start = i;
    std::uint32_t cp = nextCodePoint(utf8, i);
    TTF_Font* f = latin;
    // A character neither face has stays with the Latin font, when there is one.
    if (!latin || (!TTF_GlyphIsProvided32(latin, cp) && fallback() && TTF_GlyphIsProvided32(cjk, cp))) f = cjk;
    if (runs.empty() || runs.back().f != f) runs.push_back({f, {}});
    runs.back().text.append(utf8, start, i - start);
  }
  // About a fourteenth of the size, at least one pixel: size 28 gives 2, size 5 gives 1.
  const int outlinePx = style.outline.a > 0 ? std::max(1, static_cast<int>(std::lround(style.size / 14.0))) : 0;
  int ascent = 0, descent = 0;
  for (const auto& r : runs) {
    ascent = std::max(ascent, TTF_FontAscent(r.f));
    descent = std::max(descent, -TTF_FontDescent(r.f));
  }
  struct Piece { SDL_Surface* s; int y; };
  std::vector<Piece> pieces;
  int width = 0;
  for (const auto& r : runs) {
    TTF_SetFontStyle(r.f, style.bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    SDL_Surface* glyphs = toRgba(TTF_RenderUTF8_Blended(r.f, r.text.c_str(), toSdl(style.color)));
    if (!glyphs) continue;
    SDL_Surface* piece = glyphs;
    if (outlinePx > 0) {
      TTF_SetFontOutline(r.f, outlinePx);
      SDL_Surface* ring = toRgba(TTF_RenderUTF8_Blended(r.f, r.text.c_str(), toSdl(style.outline)));
      TTF_SetFontOutline(r.f, 0);
      if (ring) {
        // Fades the ring before the glyphs go on top, so the fill stays opaque.
        if (style.outline.a < 1) {
          auto* px = static_cast<std::uint8_t*>(ring->pixels);
          for (int yy = 0; yy < ring->h; ++yy)
            for (int xx = 0; xx < ring->w; ++xx) {
              std::uint8_t& a = px[yy * ring->pitch + xx * 4 + 3];
              a = static_cast<std::uint8_t>(std::lround(a * std::clamp(style.outline.a, 0.0f, 1.0f)));
            }
        }
        compositeOver(ring, glyphs, outlinePx, outlinePx);
        SDL_FreeSurface(glyphs);
        piece = ring;
      }
    }
    TTF_SetFontStyle(r.f, TTF_STYLE_NORMAL);
    // Lines up the baselines: with ascents of 20 and 26 in one line, the smaller font's piece
    // starts 6 pixels down.
    pieces.push_back({piece, ascent - TTF_FontAscent(r.f)});
    // Neighbouring outlines overlap instead of widening the gap: with a 2-pixel outline, pieces 54
    // and 34 wide advance 50 and 30, and the line is 84 wide.
    width += piece->w - 2 * outlinePx;
  }
  if (pieces.empty()) return nullptr;
  SDL_Surface* line = newCanvas(width + 2 * outlinePx, ascent + descent + 2 * outlinePx);
  if (!line) {
    for (auto& p : pieces) SDL_FreeSurface(p.s);
    return nullptr;
  }
  int x = 0;
  for (auto& p : pieces) {
    compositeOver(line, p.s, x, p.y);
    x += p.s->w - 2 * outlinePx;
    SDL_FreeSurface(p.s);
  }
  return line;
}

SDL_Surface* TextRaster::render(const std::string& utf8, const TextStyle& style, int align) {
  if (utf8.empty()) return nullptr;
  std::vector<SDL_Surface*> lines;
  std::size_t start = 0;
  // The <= lets a trailing newline add a last, empty line: "a\n" gives two.
  while (start <= utf8.size()) {
    std::size_t nl = utf8.find('\n', start);
    std::string part = utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    lines.push_back(part.empty() ? nullptr : renderLine(part, style));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  TTF_Font* f = font(0, style.size);
  if (!f) f = font(1, style.size);
  // Without either font each entry in lines is null, so nothing is left to free.
  if (!f) return nullptr;
  const int skip = TTF_FontLineSkip(f);
  int w = 0, h = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i]) w = std::max(w, lines[i]->w);
    // The last line counts its real height, so its descenders and outline are not cut: a skip of
    // 30 and a last line of 34 make 64.
    h += (i + 1 == lines.size() && lines[i]) ? lines[i]->h : skip;
  }
  if (w == 0) {
    for (auto* l : lines) SDL_FreeSurface(l);
    return nullptr;
  }
  SDL_Surface* out = newCanvas(w, h);
  int y = 0;
  for (auto* l : lines) {
    // Runs on even if the canvas failed, so that the line surfaces are still freed.
    if (l && out) {
      // Negative aligns left, positive right, zero centres: a line of 120 in a width of 200 starts
      // at 40.
      int x = align < 0 ? 0 : align > 0 ? w - l->w : (w - l->w) / 2;
      compositeOver(out, l, x, y);
    }
    y += skip;
    SDL_FreeSurface(l);
  }
  return out;
}

}  // namespace engine
