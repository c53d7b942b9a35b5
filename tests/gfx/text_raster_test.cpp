// Text on the real fonts: each face is opened once per size for the whole process (every renderer's
// raster shares it), and Latin text never opens the CJK face.
#include "engine/gfx/text_raster.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/io/resources.h"

namespace {

using engine::TextRaster;
using engine::TextStyle;

// Renders and returns whether anything was drawn.
bool draws(TextRaster& raster, const char* text, int size) {
  TextStyle style;
  style.size = size;
  SDL_Surface* s = raster.render(text, style, 0);
  const bool any = s && s->w > 1;
  if (s) SDL_FreeSurface(s);
  return any;
}

TEST(TextRasterFonts, EachFaceOpensOncePerSizeAndLatinNeverOpensTheCjkFace) {
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  // Sizes no other test in this process is likely to have used.
  const int a = 37, b = 53;
  TextRaster first(engine::Resources::root() / "fonts");
  const int latin = TextRaster::opened(0), cjk = TextRaster::opened(1);
  EXPECT_TRUE(draws(first, "Play", a));
  EXPECT_TRUE(draws(first, "Shop 120", b));
  EXPECT_TRUE(draws(first, "Settings", a));
  EXPECT_EQ(TextRaster::opened(0), latin + 2) << "one Latin font per size";
  EXPECT_EQ(TextRaster::opened(1), cjk) << "Latin text does not open the CJK face";
  // A second renderer's raster shares the open fonts.
  TextRaster second(engine::Resources::root() / "fonts");
  EXPECT_TRUE(draws(second, "Play", b));
  EXPECT_EQ(TextRaster::opened(0), latin + 2);
  // Hangul and kana come from the CJK face, once per size too.
  EXPECT_TRUE(draws(second, "\xED\x95\x9C\xEA\xB8\x80 Play", a));
  EXPECT_TRUE(draws(first, "\xE3\x81\x82", a));
  EXPECT_EQ(TextRaster::opened(1), cjk + 1);
  EXPECT_EQ(TextRaster::opened(0), latin + 2);
}

}  // namespace
