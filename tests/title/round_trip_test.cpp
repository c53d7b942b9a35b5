// The title and the real game screen together: a picture chosen on the title opens on the game
// screen, and its way home rebuilds the title at once on the tab and row of that picture.
#include <gtest/gtest.h>

#include "game/play/level_manager.h"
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

// The frame in which the game screen replaces the title is the first one drawn of it: by then the
// screen has started, so it shows the board and none of the panels its start hides.
TEST_F(RoundTripTest, TheGameScreensFirstFrameShowsTheBoardWithoutItsPanels) {
  prefs().setInt("firstPlayCheck", 2);
  prefs().setInt("tapNum", 1);
  StageManager& sm = openTitle();
  ASSERT_GE(Vars::smallList.size(), 1u);
  sm.selectLevel(std::to_string(Vars::smallList[0] + 1));
  for (int i = 0; i < 5 && host.engine().activeScene() != "LEVEL"; ++i) host.frame();
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  game::LevelManager* m = Vars::manager.get();
  ASSERT_NE(m, nullptr);
  EXPECT_GT(m->pixels.width(), 0) << "the board is built";
  for (const auto* panel : {&m->pausePanel, &m->clearPanel, &m->shopPanel, &m->reviewPanel, &m->unpickPanel,
                            &m->loadingPanel, &m->savePanel}) {
    const engine::GameObject* p = panel->get();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->activeInHierarchy()) << p->name << " shows in the screen's first frame";
  }
}

}  // namespace
}  // namespace title_test
