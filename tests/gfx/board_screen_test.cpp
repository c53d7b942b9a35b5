// The game screen's board as the player sees it, on the real pictures, atlas and fonts, drawn by
// the software renderer: readable numbers or far tints by zoom, a tap that repaints one cell
// without a scene walk, a still board that presents nothing. With TESSERA_SHOTS set to a folder,
// the screens are also written there as PNG files for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/gfx/renderer.h"
#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/tween.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "support/level_scene.h"
#include "support/pixel_diff.h"

namespace {

using engine::Color;
using engine::Vec2;

class BoardScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
    game::Vars::reset();
    host_ = std::make_unique<engine::HeadlessHost>();
    game::registerGame();
    renderer_ = engine::Renderer::createHeadless();
    ASSERT_NE(renderer_, nullptr);
  }
  void TearDown() override {
    renderer_.reset();
    host_.reset();
    game::Vars::reset();
  }
  game::LevelManager& open(int n) {
    testsupport::loadLevelScene(host_->engine(), n);
    frame();
    return *game::Vars::manager.get();
  }
  game::LevelManager& lm() { return *game::Vars::manager.get(); }
  engine::Texture frame() {
    host_->frame();
    renderer_->render(host_->engine());
    renderer_->present();
    auto px = renderer_->readPixels();
    EXPECT_TRUE(px);
    return px ? std::move(*px) : engine::Texture();
  }
  // Zooms the board camera about its centre, as the zoom buttons do, and lets it settle.
  engine::Texture zoomTo(float size) {
    lm().cameraSize = size;
    lm().cam->orthographicSize = size;
    frame();
    for (int i = 0; i < 20 && renderer_->wantsFrame(); ++i) frame();  // drawn again a band a frame
    return frame();
  }
  Vec2 uiOfCell(int x, int y) {
    game::LevelManager& m = lm();
    const Vec2 board = m.parent->transform.localPosition.xy();
    return (Vec2{(x + 0.5f) * m.pixelSize, (y + 0.5f) * m.pixelSize} + board) * (1.f / m.cameraSize);
  }
  static Vec2 screenOf(Vec2 ui) { return {ui.x + 360, ui.y + 640}; }
  Color pixelAt(const engine::Texture& t, Vec2 ui) { return t.getPixel(static_cast<int>(ui.x + 360), static_cast<int>(ui.y + 640)); }
  // The darkest red channel over the cell's middle column: ink shows as a dark value.
  int darkestInCell(const engine::Texture& t, int x, int y) {
    const float half = lm().pixelSize / lm().cameraSize / 2;
    const Vec2 c = uiOfCell(x, y);
    int darkest = 255;
    for (float dy = -half * 0.6f; dy <= half * 0.6f; dy += 0.5f)
      darkest = std::min(darkest, static_cast<int>(std::lround(pixelAt(t, {c.x, c.y + dy}).r * 255)));
    return darkest;
  }
  // An open cell (not correct, fresh) near the board's middle.
  std::pair<int, int> openCellNearMiddle() {
    const int w = lm().pixels.width(), h = lm().pixels.height();
    for (int r = 0; r < std::max(w, h); ++r)
      for (int x = w / 2 - r; x <= w / 2 + r; ++x)
        for (int y = h / 2 - r; y <= h / 2 + r; ++y)
          if (game::PIXEL* c = lm().pixels.at(x, y); c && !c->correct && c->num != lm().selectColor + 1) return {x, y};
    return {-1, -1};
  }
  void shot(const std::string& name) {
    if (const char* dir = std::getenv("TESSERA_SHOTS")) renderer_->screenshot(std::filesystem::path(dir) / (name + ".png"));
  }

  std::unique_ptr<engine::HeadlessHost> host_;
  std::unique_ptr<engine::Renderer> renderer_;
};

TEST_F(BoardScreenTest, NumbersWhereTheyCanBeReadTintsWhereNot) {
  // Pictures 1 and 16 (middle) and 491 (100 x 100) at their opening zoom and two closer ones.
  const std::pair<int, float> cases[] = {{491, 1.0f}, {491, 0.5f}, {491, 0.2f}, {16, 1.0f}, {16, 0.6f},
                                         {16, 0.3f},  {1, 1.0f},   {1, 0.6f},   {1, 0.3f}};
  int opened = 0, near = 0, far = 0;
  for (const auto& [picture, size] : cases) {
    SCOPED_TRACE("picture " + std::to_string(picture) + " at camera size " + std::to_string(size));
    if (opened != picture) {
      open(picture);
      opened = picture;
    }
    engine::Texture t = zoomTo(size);
    shot("board_" + std::to_string(picture) + "_" + std::to_string(static_cast<int>(size * 100)));
    const auto [x, y] = openCellNearMiddle();
    ASSERT_GE(x, 0);
    // Numbers are left out below 12 pixels and fully drawn from 14.
    const float cellPx = lm().pixelSize / size;
    const int darkest = darkestInCell(t, x, y);
    if (cellPx >= 18) {
      EXPECT_LT(darkest, 120) << "ink of the number in a " << cellPx << " pixel cell";
      ++near;
    } else if (cellPx < 12) {
      EXPECT_GT(darkest, 140) << "no number in a " << cellPx << " pixel cell, only its light tint";
      ++far;
    }
  }
  EXPECT_GT(near, 3);
  EXPECT_GT(far, 1);
}

TEST_F(BoardScreenTest, FarCellsShowTheirTargetsLightnessWithoutNumbers) {
  open(491);
  engine::Texture t = frame();
  // Every open, unhighlighted cell at 5 pixels is one flat grey from its target's lightness.
  int checked = 0;
  lm().forEachCell([&](game::PIXEL& cell, int x, int y) {
    if (checked >= 200 || cell.correct || cell.num == lm().selectColor + 1 || (x + y) % 7 != 0) return;
    const Vec2 c = uiOfCell(x, y);
    const float light = 0.299f * cell.color.r + 0.587f * cell.color.g + 0.114f * cell.color.b;
    const float expected = 1 - 0.4f * (1 - light);
    // The cell's inside, clear of its grid line.
    EXPECT_NEAR(pixelAt(t, {c.x + 1, c.y + 1}).r, expected, 0.03f) << "cell " << x << "," << y;
    ++checked;
  });
  EXPECT_GT(checked, 50);
}

TEST_F(BoardScreenTest, ATapRepaintsItsCellWithoutWalkingTheBoardAndAStillBoardPresentsNothing) {
  open(491);
  frame();
  frame();
  EXPECT_FALSE(renderer_->stats().presented) << "nothing changed";
  const auto [x, y] = openCellNearMiddle();
  ASSERT_GE(x, 0);
  game::PIXEL* cell = lm().pixels.at(x, y);
  ASSERT_NE(cell, nullptr);
  lm().colorBtnClick(lm().palette.palletBtns.at(static_cast<std::size_t>(cell->num - 1)).get());
  frame();
  const Vec2 at = uiOfCell(x, y);
  host_->pointerDown(screenOf(at));
  frame();
  EXPECT_FALSE(renderer_->stats().presented) << "a press on the board changes nothing drawn";
  host_->pointerUp(screenOf(at));
  engine::Texture painted = frame();
  ASSERT_TRUE(cell->correct);
  EXPECT_FALSE(renderer_->stats().walked) << "the paint frame is drawn from the change log";
  EXPECT_TRUE(renderer_->stats().partial);
  EXPECT_EQ(renderer_->stats().layersRasterised, 0);
  const Color shown = pixelAt(painted, at);
  EXPECT_NEAR(shown.r, cell->color.r, 0.02f);
  EXPECT_NEAR(shown.g, cell->color.g, 0.02f);
  EXPECT_NEAR(shown.b, cell->color.b, 0.02f);
  // The count label changed with it, in the same partial frame.
  EXPECT_EQ(lm().mistakeTxt->text(), std::to_string(lm().checkCnt.at(static_cast<std::size_t>(cell->num - 1))));
}

}  // namespace

// Once the screen is built, what a player does on the board reaches the renderer as named
// changes: no frame of a tap (right or wrong paint), a stroke over new cells, a zoom step (its
// glide and its settling) or an item going off walks the scene, which on picture 491 means every
// one of its nine thousand objects; and what the changes drew is what a walk draws.
class BoardWalkTest : public BoardScreenTest {
 protected:
  // Frames (with the renderer) until nothing is left to draw, counting those that walked.
  int walksWhile(int frames) {
    int walks = 0;
    for (int i = 0; i < frames; ++i) {
      frame();
      walks += renderer_->stats().walked ? 1 : 0;
    }
    return walks;
  }
  // A cell that is open and not of the colour `num` (1-based), or, with want, of that colour.
  std::pair<int, int> openCell(int num, bool want, int skip = 0) {
    std::pair<int, int> found{-1, -1};
    lm().forEachCell([&](game::PIXEL& c, int x, int y) {
      if (found.first >= 0 || c.correct || (c.num == num) != want) return;
      if (skip-- > 0) return;
      found = {x, y};
    });
    return found;
  }
};

TEST_F(BoardWalkTest, TapsStrokesZoomStepsAndItemsOn491WalkNothing) {
  open(491);
  walksWhile(3);
  const int colour = lm().selectColor + 1;
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  auto tapAt = [&](std::pair<int, int> c) {
    ASSERT_GE(c.first, 0);
    host_->click(screenOf(uiOfCell(c.first, c.second)));
  };
  const Step steps[] = {
      {"right paint", [&] { tapAt(openCell(colour, true)); }},
      {"wrong paint", [&] { tapAt(openCell(colour, false)); }},
      {"wrong paint on a second cell", [&] { tapAt(openCell(colour, false, 5)); }},
      {"a stroke over new cells",
       [&] {
         // Along a row of the board's middle: right and wrong paint alike.
         const int y = lm().pixels.height() / 2, x0 = lm().pixels.width() / 2 - 3;
         host_->pointerDown(screenOf(uiOfCell(x0, y)));
         host_->advance(0.25);
         for (int x = x0 + 1; x <= x0 + 6; ++x) {
           host_->pointerMove(screenOf(uiOfCell(x, y)));
           frame();
         }
         host_->pointerUp(screenOf(uiOfCell(x0 + 6, y)));
       }},
      {"a wheel zoom step and its settling", [&] { host_->wheel(1, screenOf(uiOfCell(lm().pixels.width() / 2, lm().pixels.height() / 2))); }},
      {"a second zoom step", [&] { host_->wheel(1, screenOf({0, 0})); }},
      {"a tap on the zoomed board", [&] { tapAt(openCell(colour, true, 3)); }},
      {"the bomb going off",
       [&] {
         game::Vars::gold = 1000;
         lm().bombClick();
         lm().unpickYes();
         host_->advance(0.2);
         walksWhile(3);  // the item's panel closing is not the item at work
         ASSERT_TRUE(lm().items.isBomb);
         tapAt(openCell(colour, false, 40));
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    // The bomb's end hides the item column's lock, a panel of its own: a change of the panels
    // drawn, which the walk decides. Its burst, a moving effect over forty frames, walks nothing.
    EXPECT_LE(walksWhile(40), std::string(s.what) == "the bomb going off" ? 1 : 0);
    // What the changes drew is what a walk of the whole scene draws.
    const engine::Texture shown = frame();
    auto fresh = engine::Renderer::createHeadless();
    fresh->render(host_->engine());
    EXPECT_LE(test_support::differingPixels(shown, *fresh->readPixels()), test_support::kPartialRedrawEdgePixels);
  }
}
