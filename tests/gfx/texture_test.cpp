/*
 * Checks the texture's pixel storage through its public calls: pixels go in with setPixel and are
 * checked either as raw bytes or through getPixel. Storage is four bytes a pixel, bottom row
 * first, so a channel comes back as a whole number of 255ths. Each test builds its own textures.
 */
#include "engine/gfx/texture.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Color;
using engine::Texture;

TEST(Texture, StartsClearAndNegativeSizesAreEmpty) {
  Texture t(3, 2);
  EXPECT_EQ(t.bytes().size(), 3u * 2u * 4u);
  EXPECT_EQ(t.getPixel(2, 1), Color::clear());
  Texture n(-4, 5);
  EXPECT_TRUE(n.empty());
  EXPECT_EQ(n.width(), 0);
  EXPECT_TRUE(n.bytes().empty());
  EXPECT_EQ(n.getPixel(0, 0), Color::clear());
}

TEST(Texture, StoresBottomRowFirstAndReadsBackAsByteFractions) {
  Texture t(2, 2);
  t.setPixel(1, 0, Color(1, 0, 0, 1));        // bottom right: bytes 4..7
  t.setPixel(0, 1, Color(0, 0, 1, 128 / 255.f));  // top left: bytes 8..11
  const auto& b = t.bytes();
  EXPECT_EQ(b[4], 255);
  EXPECT_EQ(b[7], 255);
  EXPECT_EQ(b[10], 255);
  EXPECT_EQ(b[11], 128);
  EXPECT_EQ(t.getPixel(0, 1).a, 128 / 255.f);
}

TEST(Texture, SetPixelClampsAndRoundsChannels) {
  // Halves round up: 127.5 becomes 128, while 0.49 falls to 0. NAN must end as 0.
  struct Case {
    float in;
    int byte;
  } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f / 255, 1}, {0.49f / 255, 0}, {127.5f / 255, 128},
               {1.0f, 255}, {3.0f, 255}, {NAN, 0}};
  for (const auto& c : cases) {
    Texture t(1, 1);
    t.setPixel(0, 0, Color(c.in, c.in, c.in, c.in));
    EXPECT_EQ(t.bytes()[0], c.byte) << "channel " << c.in;
    EXPECT_EQ(t.bytes()[3], c.byte) << "channel " << c.in;
  }
}

TEST(Texture, ReadsOutsideClampToTheEdgeAndWritesOutsideAreIgnored) {
  Texture t(2, 2);
  t.setPixel(0, 0, Color(1, 0, 0, 1));
  t.setPixel(1, 1, Color(0, 1, 0, 1));
  EXPECT_EQ(t.getPixel(-5, -5), Color(1, 0, 0, 1));
  EXPECT_EQ(t.getPixel(9, 9), Color(0, 1, 0, 1));
  // Each axis clamps by itself: x -1 becomes 0 and y 7 becomes 1.
  EXPECT_EQ(t.getPixel(-1, 7), t.getPixel(0, 1));
  // A copy, so the later comparison is not of the buffer with itself.
  const auto before = t.bytes();
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {100000, 100000}}) {
    t.setPixel(x, y, Color::white());
  }
  EXPECT_EQ(t.bytes(), before);
}

TEST(Texture, ApplyCountsVersions) {
  Texture t(1, 1);
  const auto v = t.version();
  t.apply();
  t.apply();
  EXPECT_EQ(t.version(), v + 2);
}
