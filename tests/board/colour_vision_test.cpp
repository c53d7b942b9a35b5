/*
 * Checks that confusableColours returns one flag per colour in input order, and that makeSymbol
 * draws shapes that can be told apart, by reducing each to a mask of inked pixels.
 */
#include "game/board/colour_vision.h"

#include <gtest/gtest.h>

namespace game::testing {
namespace {

engine::Color rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1}; }

TEST(ColourVision, MarksOnlyColoursADeficiencyWouldConfuse) {
  // A brick red and an olive green: far apart for most players, nearly one colour under deuteranopia.
  const auto marks = confusableColours({rgb(200, 60, 50), rgb(0, 0, 0), rgb(110, 130, 40), rgb(255, 255, 255)});
  EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(confusableColours({rgb(0, 0, 0), rgb(128, 128, 128), rgb(255, 255, 255)}),
            (std::vector<bool>(3, false)));
}

TEST(ColourVision, EverySymbolHasItsOwnShape) {
  constexpr int size = 24;
  std::vector<std::vector<bool>> masks;
  for (int i = 0; i < kSymbolCount; ++i) {
    const auto t = makeSymbol(i, size, {0, 0, 0, 1});
    std::vector<bool> m;
    int ink = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Half alpha divides ink from background, so faint edge pixels do not count.
        m.push_back(t.getPixel(x, y).a > 0.5f);
        ink += m.back();
      }
    EXPECT_GT(ink, size * size / 12) << "symbol " << i << " is too faint to read";
    // Comparing with the earlier masks covers each pair once. At size 24 a symbol needs more than
    // 48 inked pixels and more than 24 that differ.
    for (std::size_t j = 0; j < masks.size(); ++j) {
      int differ = 0;
      for (std::size_t k = 0; k < m.size(); ++k) differ += m[k] != masks[j][k];
      EXPECT_GT(differ, size) << "symbols " << j << " and " << i << " look alike";
    }
    masks.push_back(std::move(m));
  }
}

}  // namespace
}  // namespace game::testing
