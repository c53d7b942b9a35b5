/*
 * Drives the title screen through the test host and checks its picture groups, layout, scrolling,
 * panels, sound, gold, reward icons and keyboard focus. A test usually stores preferences, cleared
 * pictures or paintings first, opens the title, then acts by pointer, key or direct call. Clicks,
 * keys and scene changes show up only after the host has run a frame, so frames are stepped
 * between an action and its check. Group lists and button positions use zero-based indices, while
 * selectLevel, storeCleared and the file names use numbers that start at 1. Vars and the
 * preferences are shared state, and newRun stands for starting the game again with the stored
 * preferences kept.
 */
#include "game/title/stage_manager.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/reward/reward_bridge_aes.h"
#include "game/title/level_btn.h"
#include "title_fixture.h"

using game::StageManager;
using game::Vars;

namespace title_test {
namespace {

// Gives -1 when the list object is missing, so that a title which never made its list is not
// mistaken for one that has built 0 buttons so far.
int builtButtons(StageManager& sm) { return sm.btns ? static_cast<int>(sm.btns->transform.children().size()) : -1; }

// Reads the "( cleared/total )" text under a tab. The child name is looked up as a string, so
// renaming it in the title breaks every test that uses this.
std::string tabLabel(const engine::ComponentRef<engine::Sprite>& tab) {
  return tab->gameObject().findChild("clearTxt")->getComponent<engine::Label>()->text();
}

// The index is zero-based, as in the group lists: picture number 2 is index 1. An index past the
// end throws from at() instead of reading beyond the buttons.
engine::Vec3 buttonAt(StageManager& sm, int index) { return sm.btnObj.at(static_cast<std::size_t>(index))->transform.localPosition; }

// ---------------------------------------------------------------- build and groups

TEST_F(TitleTest, GroupsSplitAtNineHundredAndThirtySixHundredPixels) {
  // Stored before the title opens, because the tab counts checked below are expected to include
  // these pictures.
  storeCleared({1, 2, 7});
  StageManager& sm = openTitle();
  // The groups are complete only once each picture has its button, so stop here if the build is
  // unfinished.
  ASSERT_EQ(builtButtons(sm), kPictures);
  std::vector<std::int32_t> small, middle, large;
  for (int i = 0; i < kPictures; ++i) {
    // The expected groups are worked out afresh from the fixture's sizes: 30 x 30 = 900 is still
    // small, 60 x 60 = 3600 still middle, 61 x 60 = 3660 large. Indices are added in rising order,
    // so the comparisons also fix the order within each group.
    const int area = sizes_[static_cast<std::size_t>(i)].w * sizes_[static_cast<std::size_t>(i)].h;
    (area <= 900 ? small : area <= 3600 ? middle : large).push_back(i);
  }
  EXPECT_EQ(Vars::smallList, small);
  EXPECT_EQ(Vars::middleList, middle);
  EXPECT_EQ(Vars::largeList, large);
  // The edge cases by name: 30 x 30 is small, 60 x 60 middle, 61 x 60 large.
  EXPECT_EQ(Vars::smallList.front(), 0);
  EXPECT_EQ(Vars::middleList.front(), 1);
  EXPECT_EQ(Vars::largeList.front(), 2);
  // Cleared: picture 1 (small), 2 (middle), 7 (index 6: small).
  EXPECT_EQ(tabLabel(sm.tapBtn1), "( 2/" + std::to_string(small.size()) + " )");
  EXPECT_EQ(tabLabel(sm.tapBtn2), "( 1/" + std::to_string(middle.size()) + " )");
  EXPECT_EQ(tabLabel(sm.tapBtn3), "( 0/" + std::to_string(large.size()) + " )");
}

// A window resized while the title shows: the next frame lays it out for the new shape, its
// columns and its corner controls at the new edges.
TEST_F(TitleTest, AResizeLaysTheTitleOutAgainTheNextFrame) {
  StageManager& sm = openTitle();
  ASSERT_EQ(sm.columns, 2);
  // Distance from the right edge to the corner control, with x measured from the middle of the
  // screen. It reads the current width at each call, so one lambda serves all shapes.
  const auto rightEdgeGap = [&] {
    const float edge = static_cast<float>(host.engine().screenWidth()) / 2;
    return edge - sm.moreBtn->gameObject().transform.position().x;
  };
  const float gap = rightEdgeGap();
  // First wider, then back to two columns, so that both adding and removing columns is covered.
  for (const auto& [w, h, columns] : {std::tuple{1920, 1080, 7}, std::tuple{720, 1280, 2}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    host.engine().setScreenShape(w, h);
    // One frame only: the new layout has to be there by its end.
    host.frame();
    EXPECT_EQ(sm.columns, columns);
    EXPECT_NEAR(rightEdgeGap(), gap, 1) << "the corner control stays by the right edge";
  }
}

TEST_F(TitleTest, FirstVisitBuildsAShareOfEachFrameWithTheBarLaterVisitsAtOnce) {
  host.engine().setFrameWork({0, 10});  // ten buttons a frame
  // Opened with 0 so that the test can step through the build itself, beginning with the frame in
  // which the title starts.
  StageManager& sm = openTitle(0);
  host.frame();  // start: the routine waits its 0.01 s
  EXPECT_TRUE(sm.imgLoadingObj->activeSelf());
  EXPECT_FALSE(sm.tapBtn2->gameObject().activeSelf());
  EXPECT_EQ(builtButtons(sm), 0);
  host.frame();
  EXPECT_EQ(builtButtons(sm), 10);
  // The bar shows buttons built over all pictures, so it moves by 10 / kPictures with each share.
  EXPECT_FLOAT_EQ(sm.loadingBar->fillAmount(), 10.0f / kPictures);
  host.frame();
  EXPECT_EQ(builtButtons(sm), 20) << "the next share comes the next frame, with no pause in between";
  EXPECT_FLOAT_EQ(sm.loadingBar->fillAmount(), 20.0f / kPictures);
  EXPECT_FALSE(sm.tapBtn2->gameObject().activeSelf());
  // Enough frames for the rest: the division rounds down and the 1 makes up for a last, partly
  // filled share.
  for (int i = 0; i < kPictures / 10 + 1; ++i) host.frame();
  EXPECT_EQ(builtButtons(sm), kPictures);
  EXPECT_TRUE(sm.tapBtn2->gameObject().activeSelf());
  EXPECT_FALSE(sm.imgLoadingObj->activeSelf());
  // Kept to compare after the second visit: the same value there means the thumbnail came from the
  // cache and was not made again.
  auto grey = Vars::loadedImg[0];

  // Back from the game screen: the same run, no pauses, the cached thumbnails.
  host.engine().loadScene("MAIN");
  host.frame();
  // Loading the scene builds a new manager, so it has to be fetched again; sm belongs to the
  // earlier visit.
  StageManager& again = manager();
  host.frame();
  EXPECT_FALSE(again.imgLoadingObj->activeSelf());
  EXPECT_FLOAT_EQ(again.loadingBar->fillAmount(), 1.0f);
  host.frame();
  EXPECT_EQ(builtButtons(again), kPictures);
  EXPECT_TRUE(again.tapBtn2->gameObject().activeSelf());
  EXPECT_EQ(Vars::loadedImg[0], grey);
  // The group lists are static and outlive a visit. A second build that added to them without
  // emptying them first would make this sum twice kPictures.
  EXPECT_EQ(Vars::smallList.size() + Vars::middleList.size() + Vars::largeList.size(), static_cast<std::size_t>(kPictures));
}

TEST_F(TitleTest, AMissingPictureIsLeftOutOfEveryGroup) {
  // Removed before the title opens, since the build is what reads it. File 2.png is index 1, which
  // is why the value 1 is looked for in the lists.
  std::filesystem::remove(assets_ / "LEVEL" / "2.png");
  engine::LogCapture logs;
  openTitle();
  EXPECT_TRUE(logs.contains("picture 2 is missing"));
  for (const auto* list : {&Vars::smallList, &Vars::middleList, &Vars::largeList})
    EXPECT_EQ(std::count(list->begin(), list->end(), 1), 0);
  // Exactly one short: the gap costs no other picture its place.
  EXPECT_EQ(Vars::smallList.size() + Vars::middleList.size() + Vars::largeList.size(),
            static_cast<std::size_t>(kPictures - 1));
}

// ---------------------------------------------------------------- layout and scrolling

TEST_F(TitleTest, ScrollTargetByLastOpenedPosition) {
  struct Case {
    int a, count;
    float target;
  };
  // The row is a / 2, and its target is row * 300 - 40, never below 0: a 4 is row 2, so 560. The
  // upper limit is count / 2, rounded down, times 300, less 900: with 10 pictures 600, so a 8
  // (1160) gives 600, and with 8 pictures 300. With 4 pictures the limit is negative and the
  // result is 0. An a of -1 also gives 0.
  for (Case c : {Case{-1, 100, 0}, Case{0, 100, 0}, Case{1, 100, 0}, Case{2, 100, 260}, Case{3, 100, 260},
                 Case{4, 100, 560}, Case{5, 100, 560}, Case{8, 10, 600}, Case{9, 10, 600}, Case{6, 10, 600},
                 Case{4, 10, 560}, Case{9, 11, 600}, Case{4, 8, 300}, Case{2, 4, 0}})
    EXPECT_FLOAT_EQ(StageManager::scrollTarget(c.a, c.count), c.target) << "a " << c.a << " count " << c.count;
}

TEST_F(TitleTest, SelectedGroupOnTheGridOthersParkedSpringToLastOpenedRow) {
  // The stored value is an index: 13 is picture number 14, which stands at position 4 of the
  // middle list.
  prefs().setInt("middleSelect", 13);  // fifth of the middle list: row 2, capped for 8 pictures
  StageManager& sm = openTitle();
  ASSERT_EQ(Vars::tapNum, 2);  // a fresh install shows the middle group
  const auto& list = Vars::middleList;
  ASSERT_EQ(list.size(), 8u);
  // Two columns at x -150 and 150, with rows 300 apart going down from y 267. For example k 5 is
  // the right column of row 2: x 150, y 267 - 600 = -333.
  for (std::size_t k = 0; k < list.size(); ++k)
    EXPECT_EQ(buttonAt(sm, list[k]), engine::Vec3(k % 2 ? 150.0f : -150.0f, 267.0f - static_cast<float>(k / 2) * 300, 0))
        << "k " << k;
  for (int i : Vars::smallList) EXPECT_EQ(buttonAt(sm, i), StageManager::kParked);
  for (int i : Vars::largeList) EXPECT_EQ(buttonAt(sm, i), StageManager::kParked);
  // Checked before it is read, as the next line looks inside it.
  ASSERT_TRUE(sm.spring);
  EXPECT_FLOAT_EQ(sm.spring->target.y, 300);  // 560, capped at 4 * 300 - 900
  // The spring moves over time, so it gets two seconds to settle; the half unit below allows for
  // what is left of its approach.
  host.advance(2);
  EXPECT_NEAR(sm.btns->transform.localPosition.y, 300, 0.5);
  EXPECT_EQ(prefs().getInt("tapNum"), 2);
}

TEST_F(TitleTest, WheelAndDragScrollTheListAndADragIsNoTap) {
  StageManager& sm = openTitle();
  // A precondition: with no room to scroll, the wheel and drag checks below would fail for the
  // wrong reason.
  ASSERT_FLOAT_EQ(sm.scroll->maxY > 0 ? 1.0f : 0.0f, 1.0f);
  const float y0 = sm.btns->transform.localPosition.y;
  host.wheel(-1, {360, 500});  // towards the player: later rows
  host.frame();
  EXPECT_GT(sm.btns->transform.localPosition.y, y0);

  // Lets the wheel's movement come to rest, so that y1 is a steady base and the drag alone
  // accounts for the change.
  host.advance(1);
  const float y1 = sm.btns->transform.localPosition.y;
  host.pointerDown({210, 500});
  host.frame();
  // Screen y grows upwards here, so going from 500 to 600 pulls the list up towards later rows.
  // The 100 pixels come in ten steps, each with its own frame, as a real drag would, and the check
  // asks for more than half of them.
  for (int step = 1; step <= 10; ++step) {
    host.pointerMove({210, 500.0f + static_cast<float>(step) * 10});
    host.frame();
  }
  host.pointerUp({210, 600});
  host.frame();
  EXPECT_GT(sm.btns->transform.localPosition.y, y1 + 50);
  // A tap on a fresh install opens the how-to and stores firstPlayCheck 2, so these three checks
  // show that releasing the pointer did not count as one.
  EXPECT_EQ(host.engine().activeScene(), "MAIN");
  EXPECT_FALSE(sm.isHowTo);
  EXPECT_EQ(prefs().getInt("firstPlayCheck"), 0);
}

// ---------------------------------------------------------------- tabs

TEST_F(TitleTest, TabsSwitchGroupsAndTheSelectedTabChangesNothing) {
  StageManager& sm = openTitle();
  // With the key gone, its return would reveal that something was stored. The same trick is used
  // in the loop below.
  prefs().deleteKey("tapNum");
  sm.meddleBtnClick();  // already shown
  EXPECT_FALSE(prefs().hasKey("tapNum"));
  EXPECT_EQ(sm.tapBtn2->spriteName(), "middle2_en");

  struct Case {
    void (StageManager::*click)();
    int tap;
    const std::vector<std::int32_t>* list;
  };
  // The middle group is showing, so starting with small and ending with middle makes the first
  // click of each case a real change.
  for (Case c : {Case{&StageManager::smallBtnClick, 1, &Vars::smallList}, Case{&StageManager::largeBtnClick, 3, &Vars::largeList},
                 Case{&StageManager::meddleBtnClick, 2, &Vars::middleList}}) {
    (sm.*c.click)();
    EXPECT_EQ(Vars::tapNum, c.tap);
    EXPECT_EQ(prefs().getInt("tapNum"), c.tap);
    EXPECT_EQ(buttonAt(sm, c.list->front()), engine::Vec3(-150, 267, 0)) << "tab " << c.tap;
    int placed = 0;
    // Counts the buttons that are not parked. Equality with the group's size proves that the group
    // shown before was put away.
    for (auto& b : sm.btnObj) placed += b->transform.localPosition == StageManager::kParked ? 0 : 1;
    EXPECT_EQ(placed, static_cast<int>(c.list->size()));
    const engine::Sprite* tabs[] = {sm.tapBtn1.get(), sm.tapBtn2.get(), sm.tapBtn3.get()};
    const char* base[] = {"small", "middle", "large"};
    // The selected tab's sprite name has a 2 and the others a 1: after the large tab they are
    // small1_en, middle1_en and large2_en.
    for (int t = 0; t < 3; ++t)
      EXPECT_EQ(tabs[t]->spriteName(), std::string(base[t]) + (t + 1 == c.tap ? "2_en" : "1_en"));
    // Again on the same tab: no layout, nothing stored.
    prefs().deleteKey("tapNum");
    // A place no layout would choose. If the second click laid the list out again, the button
    // would be back at (-150, 267).
    sm.btnObj[static_cast<std::size_t>(c.list->front())]->transform.localPosition = {1, 2, 0};
    (sm.*c.click)();
    EXPECT_FALSE(prefs().hasKey("tapNum")) << "tab " << c.tap;
    EXPECT_EQ(buttonAt(sm, c.list->front()), engine::Vec3(1, 2, 0));
  }
}

TEST_F(TitleTest, AnEmptyGroupShowsNoButtonsAndZeroOfZero) {
  // The areas are 100, 1600, 120 and 2500: two small, two middle and none large.
  usePictures({{10, 10}, {40, 40}, {10, 12}, {50, 50}});
  newRun();
  StageManager& sm = openTitle();
  EXPECT_EQ(tabLabel(sm.tapBtn3), "( 0/0 )");
  sm.largeBtnClick();
  for (auto& b : sm.btnObj) EXPECT_EQ(b->transform.localPosition, StageManager::kParked);
  // With nothing in the group the scroll limit falls below zero, and the target must still be 0.
  EXPECT_FLOAT_EQ(sm.spring->target.y, 0);
}

// ---------------------------------------------------------------- choosing a picture

TEST_F(TitleTest, FirstPlayShowsHowToGivesFiveHundredGoldOnceThenPlaysDirectly) {
  StageManager& sm = openTitle();
  // From an index in the list to the picture number that selectLevel holds.
  const int first = Vars::middleList.front() + 1;
  // A tap on the first button of the list (content at y 0: UI (-150, 130)).
  host.click({210, 770});
  EXPECT_EQ(Vars::selectLevel, first);
  EXPECT_TRUE(sm.isHowTo);
  EXPECT_TRUE(sm.firstPlay);
  EXPECT_TRUE(sm.howtoPanel->activeSelf());
  EXPECT_EQ(Vars::gold, 500);
  EXPECT_EQ(prefs().getInt("gold"), 500);
  EXPECT_EQ(prefs().getInt("firstPlayCheck"), 2);
  EXPECT_EQ(sm.goldTxt->text(), "500");
  EXPECT_EQ(host.engine().activeScene(), "MAIN");
  // Only the how-to opened by the first play leads on into the game; the scene changes in the
  // frame after it.
  sm.hideHowTo();  // closing the first how-to starts the game
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "LEVEL");

  // The stored firstPlayCheck survives into the new run, so choosing a picture skips the how-to
  // and the gold stays at 500 instead of reaching 1000.
  newRun();
  StageManager& later = openTitle();
  later.selectLevel(std::to_string(first));
  EXPECT_FALSE(later.isHowTo);
  EXPECT_TRUE(later.loadingPanel->activeSelf());
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "LEVEL");
  EXPECT_EQ(Vars::gold, 500);
}

TEST_F(TitleTest, NonsenseFromAButtonNameIsLoggedAndIgnored) {
  StageManager& sm = openTitle();
  engine::LogCapture logs;
  // Empty, no digits, just below and above the range, negative, and a number with a tail: "4a"
  // must be refused whole, not read as 4.
  for (const char* bad : {"", "x", "0", "26", "-3", "4a"}) sm.selectLevel(bad);
  EXPECT_EQ(logs.count("selectLevel: no picture"), 6);
  EXPECT_FALSE(sm.isHowTo);
  EXPECT_EQ(Vars::gold, 0);
  // A chosen picture changes the scene only at the next frame, so checking without this one would
  // prove nothing.
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "MAIN");
}

TEST_F(TitleTest, ContinuePanelForAClearedPictureRestartDeletesThePainting) {
  storeCleared({2, 4});
  // Only picture 2 gets a painting; picture 4 is cleared without one, to show both forms of the
  // panel.
  savePainting(2, picture({60, 60}));
  StageManager& sm = openTitle();
  sm.selectLevel("2");
  EXPECT_TRUE(sm.isContinue);
  EXPECT_FALSE(sm.isHowTo);  // whatever firstPlayCheck holds
  EXPECT_EQ(Vars::gold, 0);
  EXPECT_EQ(sm.path, (host.dataDir() / "2.PNG").string());
  EXPECT_FLOAT_EQ(sm.continueBaseTexture->width(), 512);
  EXPECT_EQ(sm.continueBaseTexture->color(), engine::Color(0.3f, 0.3f, 0.3f, 0.3f));
  ASSERT_TRUE(sm.continueTexture->texture());
  EXPECT_FLOAT_EQ(sm.continueTexture->width(), 512);
  EXPECT_FLOAT_EQ(sm.continueTexture->height(), 512);

  // Picture 4 (40 x 25) has no painting: only the dimmed picture.
  sm.continueClose();
  EXPECT_FALSE(sm.continuePanel->activeSelf());
  sm.selectLevel("4");
  // Picture 2's painting was on this panel a moment ago and must not linger behind picture 4.
  EXPECT_FALSE(sm.continueTexture->texture());
  // The longer side becomes 512 and the other keeps the proportion: 40 x 25 gives 512 x 320, since
  // 25 * 512 / 40 = 320.
  EXPECT_FLOAT_EQ(sm.continueBaseTexture->width(), 512);
  EXPECT_FLOAT_EQ(sm.continueBaseTexture->height(), 320);
  sm.continueClose();

  sm.selectLevel("2");
  // Unlike continueGame, this removes the stored painting before the game opens.
  sm.continueRestart();
  EXPECT_FALSE(data().exists("2.PNG"));
  EXPECT_TRUE(sm.loadingPanel->activeSelf());
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "LEVEL");
  EXPECT_EQ(Vars::selectLevel, 2);
}

TEST_F(TitleTest, ContinueKeepsThePainting) {
  storeCleared({2});
  savePainting(2, picture({60, 60}));
  StageManager& sm = openTitle();
  sm.selectLevel("2");
  sm.continueGame();
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "LEVEL");
  EXPECT_TRUE(data().exists("2.PNG"));
}

// ---------------------------------------------------------------- how-to pages

TEST_F(TitleTest, SwipeTurnsOnePagePastTwoHundredUnits) {
  // The pages are 8, 16 and 24 pixels wide, so the width of the image on show tells which page it
  // is.
  for (int p = 1; p <= 3; ++p) writePng(assets_ / "textures" / ("howto0" + std::to_string(p) + ".png"), picture({8 * p, 8}));
  StageManager& sm = openTitle();
  sm.showHowTo();
  ASSERT_EQ(sm.howToIdx, 1);
  EXPECT_FLOAT_EQ(sm.howToImg->width(), 8);
  EXPECT_FLOAT_EQ(sm.howToImg->transform().localScale.x, 0.85f);
  EXPECT_EQ(sm.dots[0]->spriteName(), "dot_01");

  // Pixel x 460 is UI x 100; 260 is exactly 200 units left, 259 one more.
  host.pointerDown({460, 640});
  host.frame();
  // Exactly 200 units is not enough; the swipe has to go beyond it.
  host.pointerMove({260, 640});
  host.frame();
  EXPECT_EQ(sm.howToIdx, 1);
  host.pointerMove({259, 640});
  host.frame();
  EXPECT_EQ(sm.howToIdx, 2);
  EXPECT_FLOAT_EQ(sm.howToImg->width(), 16);
  EXPECT_EQ(sm.dots[1]->spriteName(), "dot_01");
  EXPECT_EQ(sm.dots[0]->spriteName(), "dot_02");
  // Another 259 pixels left would be enough for a second page, but this touch has already turned
  // one.
  host.pointerMove({0, 640});
  host.frame();
  EXPECT_EQ(sm.howToIdx, 2);  // one page per touch
  host.pointerUp({0, 640});
  host.frame();
  EXPECT_EQ(sm.startPos, engine::Vec2(0, 0));

  // A new touch may turn a page again: 201 units to the right goes back from page 2 to page 1.
  host.pointerDown({100, 640});
  host.frame();
  host.pointerMove({301, 640});
  host.frame();
  EXPECT_EQ(sm.howToIdx, 1);
  host.pointerUp({301, 640});
  host.frame();

  // Page 3: a left swipe leaves it without redrawing; the arrow redraws it.
  sm.howtoNext();
  sm.howtoNext();
  ASSERT_EQ(sm.howToIdx, 3);
  // A made-up sprite name as a marker: it stays as long as the page is not redrawn.
  sm.dots[0]->setSpriteName("dot_marker");
  // The swipe begins at x 300 and ends 300 units to the left, well past the 200 needed, yet page 3
  // is the last.
  sm.touchMove({300, 0});
  sm.touchMove({0, 0});
  EXPECT_EQ(sm.howToIdx, 3);
  EXPECT_EQ(sm.dots[0]->spriteName(), "dot_marker");
  sm.howtoNext();
  EXPECT_EQ(sm.dots[0]->spriteName(), "dot_02");
  // Three steps back from page 3 go to 2, then 1, and then stay at 1.
  sm.howtoPrev();
  sm.howtoPrev();
  sm.howtoPrev();
  EXPECT_EQ(sm.howToIdx, 1);
}

TEST_F(TitleTest, MissingHowToArtIsHarmless) {
  StageManager& sm = openTitle();
  sm.showHowTo();
  // The page number advances even though neither image has a texture to show.
  sm.howtoNext();
  EXPECT_FALSE(sm.howToImg->texture());
  EXPECT_FALSE(sm.howToTxt->texture());
  EXPECT_EQ(sm.howToIdx, 2);
}

TEST_F(TitleTest, ScreenPixelsToUiUnits) {
  Vars::screenWid = 1;
  EXPECT_EQ(StageManager::screenToUi({540, 960}, 1080, 1920), engine::Vec2(0, 0));
  EXPECT_EQ(StageManager::screenToUi({360, 640}, 720, 1280), engine::Vec2(0, 0));
  // The origin is the middle of the screen and y grows upwards: 0 - 360 = -360 and 1280 - 640 =
  // 640, the top left corner.
  EXPECT_EQ(StageManager::screenToUi({0, 1280}, 720, 1280), engine::Vec2(-360, 640));
}

// ---------------------------------------------------------------- back key and exit

TEST_F(TitleTest, BackKeyClosesHowToThenContinueThenExitElseOpensExit) {
  storeCleared({1});
  StageManager& sm = openTitle();
  // All three panels are opened at once, so that the order in which the back key closes them can
  // be seen.
  sm.exitGame();
  sm.selectLevel("1");
  sm.showHowTo();
  ASSERT_TRUE(sm.isExit && sm.isContinue && sm.isHowTo);
  struct Step {
    bool howTo, cont, exit;
  };
  // Five presses: the first three close the how-to, the continue panel and the exit panel in turn,
  // the fourth finds nothing open and brings up the exit panel, and the fifth closes it.
  for (Step s : {Step{false, true, true}, Step{false, false, true}, Step{false, false, false}, Step{false, false, true},
                 Step{false, false, false}}) {
    host.backKey();
    host.frame();
    EXPECT_EQ(sm.isHowTo, s.howTo);
    EXPECT_EQ(sm.isContinue, s.cont);
    EXPECT_EQ(sm.isExit, s.exit);
    EXPECT_EQ(sm.howtoPanel->activeSelf(), s.howTo);
    EXPECT_EQ(sm.continuePanel->activeSelf(), s.cont);
    EXPECT_EQ(sm.exitPanel->activeSelf(), s.exit);
  }
  // The back key by itself never ended the game in these steps; that takes exitYes.
  EXPECT_FALSE(host.engine().quitRequested());
  sm.exitGame();
  sm.exitYes();
  EXPECT_TRUE(host.engine().quitRequested());
}

TEST_F(TitleTest, MoreGamesOpensTheDeveloperPage) {
  engine::Settings::set("device.platform", "android");  // the desktop shows the cross-promotion screen instead
  std::vector<std::string> opened;
  // Catches the addresses instead of opening them, and answers true as if the device had opened
  // each one.
  engine::Device::setOpener([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  StageManager& sm = openTitle();
  engine::LogCapture logs;
  sm.moreGame();
  // Changed while the title is open: the setting is read at each press, not once when the title is
  // built.
  engine::Settings::set("more.developer_page", "market://search?q=pub:other");
  sm.moreGame();
  EXPECT_EQ(opened, (std::vector<std::string>{"market://search?q=pub:tarnwick", "market://search?q=pub:other"}));
  EXPECT_EQ(logs.count("moreBtn"), 2);
}

// ---------------------------------------------------------------- sound, gold, adverts

TEST_F(TitleTest, SoundSwitchTogglesStoresAndShows) {
  StageManager& sm = openTitle();
  EXPECT_EQ(sm.sndImg->spriteName(), "sound_01");
  sm.setSnd();
  EXPECT_EQ(Vars::snd, 1);
  EXPECT_EQ(prefs().getInt("snd"), 1);
  EXPECT_EQ(sm.sndImg->spriteName(), "sound_02");
  // The new run has to find the choice in the preferences and show the matching picture from the
  // start.
  newRun();
  StageManager& again = openTitle();
  EXPECT_EQ(again.sndImg->spriteName(), "sound_02");
  again.setSnd();
  EXPECT_EQ(prefs().getInt("snd"), 0);
  EXPECT_EQ(again.sndImg->spriteName(), "sound_01");
}

TEST_F(TitleTest, RewardedAdvertButtonAndFiftyGold) {
  prefs().setInt("gold", 70);
  StageManager& sm = openTitle();
  EXPECT_EQ(sm.goldTxt->text(), "70");
  // Object and method are found by name, and the result tells whether a handler was reached, so
  // renaming either one fails here.
  EXPECT_TRUE(engine::notify("StageManager", "adBtnEnable"));
  EXPECT_TRUE(sm.adBtn->activeSelf());
  EXPECT_TRUE(engine::notify("StageManager", "showAdComplete"));
  // 70 stored plus 50 for the advert.
  EXPECT_EQ(sm.goldTxt->text(), "120");
  EXPECT_EQ(prefs().getInt("gold"), 120);
  sm.showAd();
  EXPECT_FALSE(sm.adBtn->activeSelf());
  newRun();
  openTitle();
  EXPECT_EQ(Vars::gold, 120);
}

// ---------------------------------------------------------------- reward points (Korea)

TEST_F(TitleTest, SignInPanelPopsUpOncePerVisitAndTheIconsShake) {
  engine::Settings::set("device.platform", "android");  // the reward client runs on the phone in Korea
  engine::Settings::set("device.country", "KR");
  StageManager& sm = openTitle(0);
  host.frame();
  EXPECT_FALSE(sm.rbBtn_on->gameObject().activeSelf());  // hidden while the build runs
  EXPECT_FALSE(sm.rbBtn_off->gameObject().activeSelf());
  host.advance(1);
  auto* rb = game::RewardBridgeAES::Instance();
  ASSERT_NE(rb, nullptr);
  // The state is set by hand, so the test does not wait for a real sign-in; the title picks it up
  // in the next frame.
  rb->SetRBState(game::RewardBridgeAES::STATE_SIGNOUT);
  host.frame();
  EXPECT_TRUE(sm.rbBtn_off->gameObject().activeSelf());
  EXPECT_TRUE(sm.rbPannel_off->activeSelf());
  sm.pushCloseRBOff();
  // The client is still signed out during these frames, yet the panel must not come back by
  // itself. Only pushRB opens it again.
  host.frames(5);
  EXPECT_FALSE(sm.rbPannel_off->activeSelf());
  sm.pushRB();
  EXPECT_TRUE(sm.rbPannel_off->activeSelf());
  sm.pushCloseRBOff();

  rb->SetRBState(game::RewardBridgeAES::STATE_SIGNIN);
  host.frame();
  EXPECT_TRUE(sm.rbBtn_on->gameObject().activeSelf());
  EXPECT_FALSE(sm.rbBtn_off->gameObject().activeSelf());
  sm.pushRB();
  EXPECT_TRUE(sm.rbPannel_on->activeSelf());

  // Shaking: 3 units either side of the corner place, back on it after 2 s, again 7 s later.
  const float home = 360 - 120;
  float lo = home, hi = home;
  // 420 frames, seven seconds at 60 a second, to take in the shaking as well as the rest between.
  for (int i = 0; i < 60 * 7; ++i) {
    host.frame();
    const float x = sm.rbBtn_on->transform().localPosition.x;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  // The home place is x 240. Over these frames the icon goes as far left as 237 and never to the
  // right of 240.
  EXPECT_FLOAT_EQ(lo, home - 3);
  EXPECT_FLOAT_EQ(hi, home);
  EXPECT_TRUE(sm.coShake);

  // A new title visit may pop the panel up again.
  rb->SetRBState(game::RewardBridgeAES::STATE_SIGNOUT);
  host.engine().loadScene("MAIN");
  host.advance(0.5);
  EXPECT_TRUE(manager().rbPannel_off->activeSelf());
}

// Only the phone in Korea: a desktop that says Korea, or a phone elsewhere, shows no reward icon
// and no panel, and starts no client, even with the client signed out and waiting.
TEST_F(TitleTest, OutsideKoreaTheRewardIconsStayHidden) {
  struct Case {
    const char *platform, *country;
  };
  // A null entry erases the setting, so nothing left by the case before it can leak in. Each case
  // misses at least one of the two conditions, android and KR.
  for (const Case& c : {Case{nullptr, nullptr}, Case{"linux", "KR"}, Case{"android", "US"}, Case{nullptr, "KR"}}) {
    SCOPED_TRACE(std::string(c.platform ? c.platform : "(desktop)") + " in " + (c.country ? c.country : "(unset)"));
    newRun();
    if (c.platform) engine::Settings::set("device.platform", c.platform);
    else engine::Settings::erase("device.platform");
    if (c.country) engine::Settings::set("device.country", c.country);
    else engine::Settings::erase("device.country");
    StageManager& sm = openTitle();
    // There may be no client at all here. If there is one, it is put into the state that makes the
    // panel pop up in Korea.
    if (auto* rb = game::RewardBridgeAES::Instance()) rb->SetRBState(game::RewardBridgeAES::STATE_SIGNOUT);
    host.frames(3);
    EXPECT_FALSE(sm.rbBtn_on->gameObject().activeSelf());
    EXPECT_FALSE(sm.rbBtn_off->gameObject().activeSelf());
    // Even a direct press on the hidden icon's handler must open neither panel.
    sm.pushRB();
    EXPECT_FALSE(sm.rbPannel_off->activeSelf());
    EXPECT_FALSE(sm.rbPannel_on->activeSelf());
    EXPECT_FALSE(sm.coShake);
  }
}

// ---------------------------------------------------------------- wiring

TEST_F(TitleTest, EveryButtonOfTheTitleNamesAHandlerOfItsTarget) {
  openTitle();
  int buttons = 0;
  host.engine().forEachObject([&](engine::GameObject& o) {
    if (o.destroyed()) return;
    auto* b = o.getComponent<engine::Button>();
    if (!b) return;
    ++buttons;
    // A button without a target id is meant for its own object. One with an id whose object is
    // gone gives null, which the next line reports.
    engine::GameObject* t = b->target.id() ? b->target.get() : &o;
    // Inside the lambda a failed ASSERT ends only this call, so the walk goes on to the other
    // buttons.
    ASSERT_NE(t, nullptr) << o.name;
    bool found = false;
    // Handlers are named by strings that the compiler cannot check, so a misspelt one would
    // otherwise show only as a button that does nothing. One component of the target that knows
    // the name is enough.
    for (auto& c : t->components())
      if (auto* beh = dynamic_cast<engine::Behaviour*>(c.get())) found = found || beh->hasHandler(b->method);
    EXPECT_TRUE(found) << o.name << " -> " << b->method;
  });
  // Guards against a walk that met few buttons or none, where the checks above would pass without
  // testing anything.
  EXPECT_GT(buttons, kPictures + 20);
}

}  // namespace
}  // namespace title_test

namespace title_test {
namespace {

// Keys alone: Up from any picture of the first row reaches the size tabs, on a wide screen too,
// where the outer columns have no tab straight above them.
TEST_F(TitleTest, UpFromTheFirstRowOfPicturesGoesToTheSizeTabs) {
  for (auto [w, h] : {std::pair{720, 1280}, std::pair{1920, 1080}, std::pair{2560, 1080}}) {
    SCOPED_TRACE(w);
    host.engine().setScreenShape(w, h);
    game::StageManager& sm = openTitle();
    auto* f = engine::Focus::current();
    ASSERT_NE(f, nullptr);
    int firstRow = 0;
    for (const auto& ref : sm.btnObj) {
      engine::GameObject* b = ref.get();
      if (!b || b->transform.localPosition == game::StageManager::kParked) continue;
      // Picks out the first row by height, with a tolerance of one unit, so the test works for any
      // number of columns.
      if (std::abs(b->transform.localPosition.y - game::StageManager::kFirstRowY) > 1) continue;
      ++firstRow;
      // The focus is put on each picture directly, so every column is tried whatever path the keys
      // would take to it.
      f->focus(b, false);
      host.frame();
      host.key(engine::Key::Up);
      host.frames(3);
      ASSERT_NE(f->focused(), nullptr);
      const std::string got = f->focused()->name;
      EXPECT_TRUE(got.rfind("tapBtn", 0) == 0) << "Up from picture " << b->name << " went to " << got;
    }
    // Shows that the loop really tried a full row: the number of columns, or all eight middle
    // pictures if the screen has room for more.
    EXPECT_EQ(firstRow, std::min<int>(sm.columns, static_cast<int>(Vars::middleList.size())));
  }
}

}  // namespace
}  // namespace title_test
