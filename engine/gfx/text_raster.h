#pragma once
// Turns label text into RGBA images with SDL2_ttf. Latin comes from fonts/ui.ttf; characters that
// font lacks (Hangul, kana, kanji) fall back glyph by glyph to the CJK font beside it. Until the
// shipped fonts exist, DejaVu Sans stands in (logged once). The faces are found and read once per
// process and opened once per size, shared by every renderer's raster; the CJK face is opened only
// for text the Latin one lacks. Fonts stay open until the process exits, which closes them.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

struct _TTF_Font;
struct SDL_Surface;

namespace engine {

struct TextStyle {
  int size = 32;
  Color color = Color::white();
  Color outline = Color::clear();  // alpha 0: no outline
  bool bold = false;
  auto operator<=>(const TextStyle&) const = default;
};

class TextRaster {
 public:
  // Faces come from fontDir: ui.ttf, and the first other .ttf or .otf there for CJK text.
  explicit TextRaster(const std::filesystem::path& fontDir);
  ~TextRaster();
  TextRaster(const TextRaster&) = delete;
  TextRaster& operator=(const TextRaster&) = delete;

  // A new RGBA32 surface holding the text (lines split at '\n', each centred, left or right
  // aligned by `align`: -1, 0, 1), or nullptr for empty text or when no font could be opened.
  // The caller frees it with SDL_FreeSurface.
  SDL_Surface* render(const std::string& utf8, const TextStyle& style, int align);

  // How many fonts of a face (0 Latin, 1 CJK) this process has opened, one per size.
  static int opened(int face);

  struct Faces;

 private:
  _TTF_Font* font(int which, int size);
  SDL_Surface* renderLine(const std::string& utf8, const TextStyle& style);
  Faces* faces_ = nullptr;  // null when SDL_ttf could not start
};

}  // namespace engine
