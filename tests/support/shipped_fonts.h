#pragma once
// Caption checks: the fonts the game ships, opened with SDL_ttf, to see that a caption has a
// glyph for every character (a missing one draws as an empty box, or nothing), and the script a
// caption is written in.
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The code points of UTF-8 text, with the byte where each starts.
struct CodePoint {
  std::uint32_t cp;
  std::size_t at, length;
};
inline std::vector<CodePoint> codePoints(const std::string& utf8) {
  std::vector<CodePoint> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back({cp, i, n});
    i += n;
  }
  return out;
}

// Whether a caption is in the language of a country code ("en", "kr", "jp"): it has letters,
// and every one belongs to the language's script. Captions without letters (digits) are in none.
inline bool writtenIn(const std::string& text, const std::string& country) {
  bool anyLetter = false;
  for (const CodePoint& c : codePoints(text)) {
    const std::uint32_t cp = c.cp;
    const bool latin = (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
    const bool hangul = cp >= 0xAC00 && cp <= 0xD7A3;
    const bool kanaOrKanji = (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF);
    if (!latin && !hangul && !kanaOrKanji) continue;
    anyLetter = true;
    if (country == "kr" && !hangul) return false;
    if (country == "jp" && !kanaOrKanji) return false;
    if (country == "en" && !latin) return false;
  }
  return anyLetter;
}
// Any letter of the three scripts.
inline bool hasLetters(const std::string& text) { return writtenIn(text, ""); }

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
    for (const CodePoint& c : codePoints(utf8)) {
      bool drawn = c.cp == '\n';
      for (TTF_Font* f : fonts_) drawn = drawn || TTF_GlyphIsProvided32(f, c.cp);
      if (!drawn) out += utf8.substr(c.at, c.length);
    }
    return out;
  }

 private:
  std::vector<TTF_Font*> fonts_;
};

}  // namespace testsupport
