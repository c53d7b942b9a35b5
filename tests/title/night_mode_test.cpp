// Night mode as the player meets it: the title's control rebuilds the screens in the dark look,
// which lasts into the next run; pictures keep their colours.
#include "game/services/theme.h"
#include "game/title/level_btn.h"
#include "tests/title/title_fixture.h"

namespace title_test {
namespace {

float lightness(const engine::Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

class NightModeTest : public TitleTest {
 protected:
  void press(const engine::ObjectRef& control) {
    auto cams = host.engine().findObjectsOfType<engine::Camera>();
    ASSERT_FALSE(cams.empty());
    host.click(cams.front()->worldToScreen(control->transform.position().xy()));
    host.frames(3);
  }
  float goldInk() { return lightness(manager().goldTxt->color()); }
  float firstButtonBack() {
    auto* b = host.engine().find("1");
    return b ? lightness(b->getComponent<game::LEVEL_BTN>()->bg->color()) : -1;
  }
};

TEST_F(NightModeTest, TheControlTurnsTheTitleDarkAndBackAndTheChoiceLasts) {
  openTitle();
  EXPECT_LT(goldInk(), 0.45f);
  EXPECT_GT(firstButtonBack(), 0.8f);
  press(manager().nightBtn);
  host.advance(1);
  EXPECT_TRUE(game::Theme::isNight());
  EXPECT_GT(goldInk(), 0.7f) << "light captions on the dark look";
  EXPECT_LT(firstButtonBack(), 0.3f) << "dark picture buttons";
  // The thumbnails are the pictures' own grey copies, untouched.
  const auto* img = host.engine().find("1")->getComponent<game::LEVEL_BTN>()->img.get();
  EXPECT_EQ(img->color(), (engine::Color{1, 1, 1, 0.5f}));

  newRun();
  openTitle();
  EXPECT_GT(goldInk(), 0.7f) << "the choice is kept for the next run";
  press(manager().nightBtn);
  host.advance(1);
  EXPECT_LT(goldInk(), 0.45f);
}

}  // namespace
}  // namespace title_test
