#pragma once
// The fonts the game ships, opened with SDL_ttf, to check that a caption has a glyph for every
// character (a missing one draws as an empty box, or nothing).
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class ShippedFonts {
 public:
  ShippedFonts() {
    if (!TTF_WasInit()) TTF_Init();
    const std::filesystem::path dir = std::filesystem::path(TESSERA_ASSETS_DIR) / "fonts";
    for (const char* f : {"ui.ttf", "ui_cjk.otf"})
      if (TTF_Font* font = TTF_OpenFont((dir / f).c_str(), 24)) fonts_.push_back(font);
  }
  ~ShippedFonts() {
    for (TTF_Font* f : fonts_) TTF_CloseFont(f);
  }
  ShippedFonts(const ShippedFonts&) = delete;
  ShippedFonts& operator=(const ShippedFonts&) = delete;

  bool loaded() const { return fonts_.size() == 2; }

  // The characters of `utf8` (line breaks aside) that no shipped font draws.
  std::string missing(const std::string& utf8) const {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
      for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      bool drawn = cp == '\n';
      for (TTF_Font* f : fonts_) drawn = drawn || TTF_GlyphIsProvided32(f, cp);
      if (!drawn) out += utf8.substr(i, n);
      i += n;
    }
    return out;
  }

 private:
  std::vector<TTF_Font*> fonts_;
};

}  // namespace testsupport
