// The title and the real game screen together: a picture chosen on the title opens on the game
// screen, and its way home rebuilds the title at once on the tab and row of that picture.
#include <gtest/gtest.h>

#include "title_fixture.h"

using game::StageManager;
using game::Vars;

namespace title_test {
namespace {

class RoundTripTest : public TitleTest {
 protected:
  bool realGameScreen() const override { return true; }
};

TEST_F(RoundTripTest, HomeFromTheGameScreenKeepsTabAndRowWithoutPauses) {
  prefs().setInt("firstPlayCheck", 2);
  prefs().setInt("tapNum", 1);
  StageManager& sm = openTitle();
  ASSERT_EQ(Vars::tapNum, 1);
  const auto& small = Vars::smallList;
  ASSERT_GE(small.size(), 6u);
  const int picked = small[5] + 1;  // the sixth of the small group: row 2
  sm.selectLevel(std::to_string(picked));
  host.frames(3);
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  EXPECT_EQ(Vars::selectLevel, picked);
  EXPECT_EQ(Vars::smallSelectNum, picked - 1);  // the game screen remembers it for the tab

  ASSERT_TRUE(engine::notify("LevelManager", "home"));
  host.frames(2);
  ASSERT_EQ(host.engine().activeScene(), "MAIN");
  host.frames(2);  // start, then its 0.01 s wait: every button at once
  StageManager& back = manager();
  EXPECT_FALSE(back.imgLoadingObj->activeSelf());
  EXPECT_EQ(back.btns->transform.children().size(), static_cast<std::size_t>(kPictures));
  EXPECT_EQ(back.tapBtn1->spriteName(), "small2_en");
  EXPECT_FLOAT_EQ(back.spring->target.y, StageManager::scrollTarget(5, static_cast<int>(small.size())));
  EXPECT_GT(back.spring->target.y, 0);
}

}  // namespace
}  // namespace title_test
