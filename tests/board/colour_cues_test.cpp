// Colour-vision cues on the real game screen: symbols on the palette buttons of confusable
// colours, and with the option on, on every button and beside the numbers of open cells.
#include "game/board/colour_cues.h"
#include "engine/gfx/renderer.h"
#include "engine/io/settings.h"
#include "tests/play/level_fixture.h"

namespace game::testing {
namespace {

// A brick red and an olive green that deuteranopia makes one colour, and a clearly different blue.
const Color kBrick = rgb(200, 60, 50), kOlive = rgb(110, 130, 40), kSky = rgb(60, 120, 230);

class ColourCuesTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    writePicture(1, picture(6, 2, [](int x, int) { return x < 2 ? kBrick : x < 4 ? kOlive : kSky; }));
  }
  void TearDown() override {
    engine::Settings::erase("ui.colour_symbols");
    LevelTest::TearDown();
  }
  ColourCues& cues() { return ColourCues::of(lm()); }
  bool buttonSymbol(int k) {
    engine::GameObject* s = lm().palette.palletBtns.at(static_cast<std::size_t>(k))->findChild("symbol");
    return s && s->activeInHierarchy();
  }
};

TEST_F(ColourCuesTest, ConfusableColoursShowTheirSymbolsEvenWithTheOptionOff) {
  open(1);
  ASSERT_EQ(Vars::pickColor.size(), 3u);
  EXPECT_TRUE(buttonSymbol(0));
  EXPECT_TRUE(buttonSymbol(1));
  EXPECT_FALSE(buttonSymbol(2));
  EXPECT_EQ(cues().symbolAt(0, 0), nullptr) << "cells carry symbols only with the option on";
}

TEST_F(ColourCuesTest, WithTheOptionOnEveryButtonAndOpenCellHasItsSymbolWhileReadable) {
  engine::Settings::set("ui.colour_symbols", "on");
  LevelManager& m = open(1);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(buttonSymbol(k)) << k;
  const engine::TextureWidget* s = cues().symbolAt(4, 1);
  ASSERT_NE(s, nullptr);
  // Its own colour's symbol, in the cell's top-left corner, smaller than the cell.
  EXPECT_LT(s->width(), m.pixelSize * 0.5f);
  EXPECT_NE(s->texture(), cues().symbolAt(0, 1)->texture());
  EXPECT_EQ(cues().cellSymbolsShown(), m.pixelSize >= ColourCues::kMinCellPixels);
  // On screen: dark symbol ink in the open cell's top-left corner, where an unmarked cell is plain.
  auto inkInCorner = [&](int x, int y) {
    auto renderer = engine::Renderer::createHeadless();
    renderer->render(host_->engine());
    const auto shot = renderer->readPixels();
    const Vec2 c = uiOfCell(x, y) + Vec2{-m.pixelSize * 0.32f, m.pixelSize * 0.32f};
    int dark = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) {
        const Color p = shot->getPixel(static_cast<int>(c.x + 360) + dx, static_cast<int>(c.y + 640) + dy);
        dark += 0.299f * p.r + 0.587f * p.g + 0.114f * p.b < 0.3f;
      }
    return dark;
  };
  EXPECT_GT(inkInCorner(4, 1), 20);

  selectColour(2);
  tapCell(4, 1);
  host_->frame();
  EXPECT_EQ(cues().symbolAt(4, 1), nullptr) << "a cell painted right shows its colour alone";
  EXPECT_EQ(inkInCorner(4, 1), 0);
  EXPECT_NE(cues().symbolAt(5, 1), nullptr);

  // The player's choice wins over the setting and lasts.
  ColourCues::setOption(false);
  host_->frame();
  EXPECT_EQ(cues().symbolAt(5, 1), nullptr);
  EXPECT_FALSE(buttonSymbol(2));
}

TEST_F(ColourCuesTest, CellSymbolsHideWhileCellsAreTooSmallToRead) {
  engine::Settings::set("ui.colour_symbols", "on");
  writePicture(2, picture(100, 100, [](int x, int) { return x < 50 ? kBrick : kSky; }));
  LevelManager& m = open(2);
  ASSERT_LT(m.pixelSize, ColourCues::kMinCellPixels);
  EXPECT_FALSE(cues().cellSymbolsShown());
  for (int i = 0; i < 12 && m.pixelSize / m.cameraSize < ColourCues::kMinCellPixels; ++i) {
    m.zoomIn();
    host_->advance(0.5);
  }
  ASSERT_GE(m.pixelSize / m.cameraSize, ColourCues::kMinCellPixels);
  EXPECT_TRUE(cues().cellSymbolsShown());
  // Shown, a symbol is drawn at least 12 px across.
  const engine::TextureWidget* s = cues().symbolAt(10, 10);
  ASSERT_NE(s, nullptr);
  EXPECT_GE(s->width() / m.cameraSize, 12.f);
}

}  // namespace
}  // namespace game::testing
