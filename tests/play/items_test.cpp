// Power-up items: prices against the gold at their limits, the bomb's radius and charge, the
// spray's price and credit, the magic pen's countdown and clock, completion by an item, the
// item controls on screen and the self-removing effects.
#include <cmath>

#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/play/item_effects.h"
#include "game/play/items.h"
#include "game/reward/reward_bridge_aes.h"
#include "game/services/audio_manager.h"
#include "game/services/show_hide.h"
#include "play/level_fixture.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

// 8 x 8: the first 37 cells in scan order (column by column from the bottom left) are red,
// palette 0; the other 27 blue, palette 1.
engine::Texture red37() {
  // Columns 0 to 3 give 32 red cells, and column 4 adds the five with y from 0 to 4, since 4 * 8 +
  // 4 = 36 is the last value below 37.
  return picture(8, 8, [](int x, int y) { return x * 8 + y < 37 ? kRed : kBlue; });
}
// 21 x 21 red (palette 0) with one blue cell (palette 1) in the top right corner, so no bomb at
// the centre completes it.
engine::Texture bombField() {
  return picture(21, 21, [](int x, int y) { return x == 20 && y == 20 ? kBlue : kRed; });
}

class ItemsTest : public LevelTest {
 protected:
  // Looks at the object's own active flag, not at its parents, and an object that is gone counts
  // as not shown.
  bool shown(const engine::ObjectRef& o) { return o.get() && o->activeSelf(); }
  int correctCells() {
    int n = 0;
    lm().forEachCell([&n](PIXEL& c, int, int) { n += c.correct ? 1 : 0; });
    return n;
  }
  // A missing label gives a text that no expectation matches, so the check fails with a readable
  // message instead of going through a null reference.
  std::string text(const engine::ComponentRef<engine::Label>& l) { return l.get() ? l->text() : "<none>"; }
  // Arms a bomb as the player does: choose, confirm, wait out the 0.1 s.
  void armBomb() {
    lm().bombClick();
    lm().unpickYes();
    host_->advance(0.15);
  }
};

TEST_F(ItemsTest, PricesAreCheckedAtConfirmationExactlyEnoughOrOneShort) {
  writePicture(1, red37());
  struct Case {
    const char* item;
    int gold;
    bool accepted;
    int goldAfterConfirm;  // the bomb pays when it goes off, the others at once
  };
  // Each item is tried with exactly its price and with one gold less. The spray costs one gold for
  // each open cell of the selected colour, here the 37 red ones; the pen and the bomb cost a fixed
  // 100.
  const Case cases[] = {
      {"magic pen", 100, true, 0}, {"magic pen", 99, false, 99}, {"bomb", 100, true, 100},
      {"bomb", 99, false, 99},     {"spray", 37, true, 0},       {"spray", 36, false, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " with " + std::to_string(c.gold));
    engine::dataFolder(host_->engine()).remove("1.PNG");  // each case starts on a blank board
    LevelManager& m = open(1);
    setGold(c.gold);
    // The board opens with red selected. The spray needs a selected colour, both to be offered and
    // to have a price.
    ASSERT_EQ(m.selectColor, 0);
    const std::string item = c.item;
    if (item == "magic pen") m.magicPenClick();
    else if (item == "bomb") m.bombClick();
    else m.sprayClick();
    EXPECT_TRUE(m.items.isUnpick);
    EXPECT_TRUE(shown(m.unpickPanel));
    EXPECT_TRUE(shown(m.itemLock));
    EXPECT_EQ(text(m.itemCostTxt), item == "spray" ? "37" : "100");
    EXPECT_EQ(m.unpickPanel->findChild("myGoldTxt")->getComponent<engine::Label>()->text(), std::to_string(c.gold));
    m.unpickYes();
    host_->frame();
    EXPECT_FALSE(shown(m.unpickPanel));
    // Too little gold does not cancel the choice: the shop opens over it, and isUnpick and the
    // lock stay set while no gold is taken.
    EXPECT_EQ(m.shop.isShopOpen, !c.accepted);
    EXPECT_EQ(shown(m.shopPanel), !c.accepted);
    EXPECT_EQ(m.items.isUnpick, !c.accepted) << "short of gold the item waits behind the shop";
    // Locked until the item is used; a running pen dims the column's items instead.
    EXPECT_EQ(shown(m.itemLock), !(c.accepted && item == "magic pen"));
    EXPECT_EQ(Vars::gold, c.goldAfterConfirm);
    EXPECT_EQ(storedGold(), c.goldAfterConfirm);
    host_->advance(0.15);
    if (item == "bomb") { EXPECT_EQ(m.items.isBomb, c.accepted); }
    if (item == "magic pen") { EXPECT_EQ(m.selectColor, c.accepted ? 99 : 0); }
    // Long enough for the spray's 1.5 s to run out, so a second charge when it paints would show
    // up as negative gold.
    host_->advance(2);
    EXPECT_GE(Vars::gold, 0);
  }
}

TEST_F(ItemsTest, EachItemNamesItselfOnThePanel) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  struct Case {
    void (LevelManager::*click)();
    int idx;
    const char* title;
    const char* howto;
    bool swatch;
  };
  // The index tells unpickYes which item is being confirmed. The spray alone shows a swatch, as it
  // is tied to one colour; here that is red, selected when the board opened.
  const Case cases[] = {
      {&LevelManager::magicPenClick, 1, "magicpencil_en", "magicpencil_howto_en", false},
      {&LevelManager::bombClick, 2, "magicbrush_en", "magicbrush_howto_en", false},
      {&LevelManager::sprayClick, 3, "magicspray_en", "magicspray_howto_en", true},
  };
  for (const Case& c : cases) {
    (m.*c.click)();
    EXPECT_EQ(m.items.itemUseIdx, c.idx);
    EXPECT_EQ(m.itemTitle->spriteName(), c.title);
    EXPECT_EQ(m.itemScript->spriteName(), c.howto);
    engine::GameObject* swatch = m.itemScript->gameObject().findChild("pixel");
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->activeSelf(), c.swatch);
    if (c.swatch) { EXPECT_TRUE(colorsEqual(swatch->getComponent<engine::Sprite>()->color(), kRed)); }
    // Cancelling has to leave nothing behind, because the next item is chosen on the same board.
    m.unpickCancel();
    EXPECT_FALSE(m.items.isUnpick);
    EXPECT_FALSE(shown(m.unpickPanel));
    EXPECT_FALSE(shown(m.itemLock));
  }
}

TEST_F(ItemsTest, SprayWithoutAColourIsRefusedAndChangesNothing) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  setGold(500);
  for (int selected : {-1, 100}) {  // nothing selected; the eraser
    m.selectColor = selected;
    engine::LogCapture log;
    // Counts the playing sounds just before the click, since choosing an item that is accepted may
    // start one and others could already be running.
    const std::size_t sounds = AudioManager::Instance()->activeAudio().size();
    m.sprayClick();
    EXPECT_EQ(AudioManager::Instance()->activeAudio().size(), sounds) << "no sound for a refused choice";
    // Longer than the spray's 1.5 s, so paint or a charge that came late would be caught by the
    // checks below.
    host_->advance(2);
    EXPECT_TRUE(log.contains("sprayClick: no colour selected"));
    EXPECT_FALSE(m.items.isUnpick);
    EXPECT_FALSE(shown(m.unpickPanel));
    EXPECT_FALSE(shown(m.itemLock));
    EXPECT_EQ(m.items.itemUseIdx, 0);
    EXPECT_EQ(m.selectColor, selected);
    EXPECT_EQ(Vars::gold, 500);
    EXPECT_EQ(correctCells(), 0);
  }
  // A finished colour: its count is 0, so there is nothing to spray either.
  m.checkCnt[0] = 0;
  // The count is forced to 0 with red still selected, so the refusal has to come from the count
  // and not from a missing colour.
  m.selectColor = 0;
  m.sprayClick();
  EXPECT_FALSE(m.items.isUnpick);
}

TEST_F(ItemsTest, BombRadiusByGroupPaintsStrictlyInside) {
  writePicture(1, bombField());
  for (int tapNum : {1, 2, 3, 4}) {
    SCOPED_TRACE("group " + std::to_string(tapNum));
    engine::dataFolder(host_->engine()).remove("1.PNG");  // each group starts on a blank board
    LevelManager& m = open(1, tapNum);
    setGold(100);
    armBomb();
    ASSERT_TRUE(m.items.isBomb);
    tapCell(10, 10);
    // Group 4 has radius 0. No squared distance is below 0, so not even the tapped cell is
    // painted, yet the bomb is used up and the lock goes.
    const int r = Items::bombRadius(tapNum);
    EXPECT_EQ(r, tapNum == 1 ? 5 : tapNum == 2 ? 6 : tapNum == 3 ? 7 : 0);
    for (int x = 0; x < 21; ++x)
      for (int y = 0; y < 21; ++y) {
        // Comparing squares keeps the test in whole numbers. With r = 5 a cell 3 across and 4 up
        // gives 9 + 16 = 25, which is not below 25, so it stays blank.
        const int d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
        ASSERT_EQ(cell(x, y)->correct, d2 < r * r) << "(" << x << ", " << y << ")";
      }
    EXPECT_FALSE(m.items.isBomb);
    EXPECT_FALSE(shown(m.magicBomb));
    EXPECT_FALSE(shown(m.itemLock));
  }
}

TEST_F(ItemsTest, SmallGroupBombEdgeCells) {
  writePicture(1, bombField());
  open(1, 1);
  setGold(100);
  armBomb();
  tapCell(10, 10);
  // The checks sit on both sides of the edge: (13, 13) gives 9 + 9 = 18, inside 25, while (15, 10)
  // and (14, 13) both give exactly 25 and stay out.
  EXPECT_TRUE(cell(14, 10)->correct);   // 4
  EXPECT_TRUE(cell(13, 13)->correct);   // 4.24
  EXPECT_FALSE(cell(15, 10)->correct);  // 5
  EXPECT_FALSE(cell(14, 13)->correct);  // 5
}

TEST_F(ItemsTest, BombIsChargedWhenItGoesOffOnlyIfTheGoldIsThere) {
  writePicture(1, bombField());
  struct Case {
    int goldAtConfirm, goldAtTap, after;
  };
  // The third case has the full price at confirmation but only 60 when the bomb is tapped off: the
  // gold is looked at again at that point, and nothing is taken, not even a part.
  for (const Case c : {Case{150, 150, 50}, Case{100, 100, 0}, Case{100, 60, 60}}) {
    LevelManager& m = open(1, 2);
    setGold(c.goldAtConfirm);
    armBomb();
    EXPECT_EQ(Vars::gold, c.goldAtConfirm) << "nothing paid while armed";
    setGold(c.goldAtTap);
    tapCell(10, 10);
    EXPECT_EQ(Vars::gold, c.after);
    EXPECT_EQ(storedGold(), c.after);
    if (c.after != c.goldAtTap) { EXPECT_EQ(m.goldTxt->text(), std::to_string(c.after)) << "the top bar follows"; }
  }
}

TEST_F(ItemsTest, TheConfirmingTapCannotSetTheBombOffAndTheBackKeyReopensItsPanel) {
  writePicture(1, bombField());
  LevelManager& m = open(1, 2);
  setGold(100);
  m.bombClick();
  m.unpickYes();
  EXPECT_FALSE(m.items.isBomb) << "armed only 0.1 s later";
  EXPECT_TRUE(shown(m.magicBomb));
  host_->advance(0.15);
  ASSERT_TRUE(m.items.isBomb);
  // With the bomb armed the back key goes to bombClick, so the panel opens again for the same item
  // instead of the game pausing.
  host_->backKey();
  host_->frame();
  EXPECT_TRUE(m.items.isUnpick);
  EXPECT_EQ(m.items.itemUseIdx, 2);
  m.unpickYes();
  host_->advance(0.15);
  // Confirmed twice and still unpaid: the price is due when the bomb goes off, so arming it again
  // costs nothing.
  EXPECT_EQ(Vars::gold, 100);
  tapCell(10, 10);
  EXPECT_EQ(Vars::gold, 0) << "charged once";
}

// Without a colour chosen the bomb paints with the first colour with cells left; once it has gone
// off that colour is the chosen one on the palette too: its button marked, its count shown.
TEST_F(ItemsTest, BombWithoutAColourPaintsWithTheFirstOpenColourAndThenChoosesIt) {
  writePicture(1, bombField());
  LevelManager& m = open(1, 2);
  // Enough for the two bombs set off in this test, at 100 each.
  setGold(200);
  m.selectColor = -1;
  // Opening the board had marked red's button. The mark is taken off by hand so that finding it
  // later proves that the bomb put it back.
  child(m.palette.palletBtns[0], "select")->setActive(false);
  m.bombClick();
  // items.num keeps the selection as it was when the item was chosen, here none, apart from
  // selectColor, which the confirmation is about to change.
  EXPECT_EQ(m.items.num, -1);
  m.unpickYes();
  EXPECT_EQ(m.selectColor, 0) << "the first colour with cells left";
  host_->advance(0.15);
  tapCell(10, 10);
  EXPECT_TRUE(cell(10, 10)->correct);
  EXPECT_EQ(m.selectColor, 0);
  EXPECT_TRUE(child(m.palette.palletBtns[0], "select")->activeSelf()) << "its button is marked";
  ASSERT_NE(m.mistakeTxt.get(), nullptr);
  EXPECT_TRUE(m.mistakeTxt->gameObject().activeSelf()) << "the count shows";
  EXPECT_EQ(m.mistakeTxt->text(), std::to_string(m.checkCnt[0]));
  // With a colour chosen before, that colour is chosen again, as its button does.
  selectColour(1);
  // The palette was last told blue, and only the field goes back to red. The mark expected on
  // red's button at the end must therefore come from the bomb choosing the colour again.
  m.selectColor = 0;
  m.bombClick();
  m.unpickYes();
  host_->advance(0.15);
  ASSERT_TRUE(m.items.isBomb);
  ASSERT_EQ(m.items.num, 0);
  // This cell is 7 columns and 7 rows from the first blast, and 49 + 49 = 98 is well outside 6 * 6
  // = 36, so it was still blank.
  tapCell(3, 3);
  EXPECT_TRUE(cell(3, 3)->correct);
  EXPECT_EQ(m.selectColor, 0);
  EXPECT_TRUE(child(m.palette.palletBtns[0], "select")->activeSelf());
}

TEST_F(ItemsTest, SprayPaintsTheColourCreditsCorrectCountAndReportsNothing) {
  writePicture(1, red37());
  RewardBridgeAES* rb = RewardBridgeAES::Instance();
  ASSERT_NE(rb, nullptr);
  rb->SetRBState(RewardBridgeAES::STATE_SIGNIN);
  // Points start at 0, so the reading after the spray measures this test alone.
  rb->SetRbPoint(0);
  LevelManager& m = open(1);
  setGold(40);
  tapCell(0, 0);  // one red cell by hand: 36 left, correctCount 1
  ASSERT_EQ(m.checkCnt[0], 36);
  m.completion.correctCount = 90;  // so that the spray passes 100
  m.sprayClick();
  EXPECT_EQ(text(m.itemCostTxt), "36");
  engine::LogCapture log;
  m.unpickYes();
  // 40 less the 36 cells still open; the cell painted by hand is not charged for.
  EXPECT_EQ(Vars::gold, 4) << "paid at once";
  EXPECT_EQ(storedGold(), 4);
  // 1.4 s stops just short of the 1.5 s wait and the further 0.2 s passes it, so the two checks
  // bracket the moment of painting.
  host_->advance(1.4);
  EXPECT_EQ(m.checkCnt[0], 36) << "paints after 1.5 s";
  host_->advance(0.2);
  EXPECT_EQ(m.checkCnt[0], 0);
  EXPECT_EQ(m.completion.correctCount, 126);
  // The count rises from 90 one cell at a time, so the log runs from 91 to 126, through 100. The
  // absence of 127 shows that the cell painted by hand was not credited twice.
  EXPECT_TRUE(log.contains("correct : 91"));
  EXPECT_TRUE(log.contains("correct : 126"));
  EXPECT_FALSE(log.contains("correct : 127"));
  EXPECT_EQ(rb->GetRbPoint(), 0) << "a multiple of 100 passed by the spray earns nothing";
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      PIXEL* c = cell(x, y);
      const bool red = x * 8 + y < 37;
      ASSERT_EQ(c->correct, red) << x << "," << y;
      // The hand-painted cell is held to the same look as the sprayed ones.
      if (red) {
        EXPECT_EQ(c->img->spriteName(), "rect");
        EXPECT_EQ(c->img->depth(), 1);
      }
    }
  EXPECT_FALSE(m.flow.isRestart) << "blue is left";
  EXPECT_EQ(m.selectColor, -1) << "the finished colour is no longer selected";
  host_->advance(0.1);
  EXPECT_FALSE(shown(m.sprayBtn));
  EXPECT_FALSE(shown(m.itemLock));
  EXPECT_FALSE(m.mistakeTxt->gameObject().activeSelf());
}

TEST_F(ItemsTest, SprayKeepsToTheColourChosenEvenIfTheSelectionChangesWhileItRuns) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  setGold(100);
  m.sprayClick();
  m.unpickYes();
  // Colour and price were fixed at confirmation. Changing the selection during the wait must not
  // turn the paint to blue: its 27 cells stay open, and 100 - 37 = 63 gold remain.
  selectColour(1);  // blue, during the 1.5 s
  host_->advance(1.7);
  EXPECT_EQ(m.checkCnt[0], 0);
  EXPECT_EQ(m.checkCnt[1], 27);
  EXPECT_EQ(Vars::gold, 63);
}

TEST_F(ItemsTest, MagicPenCountsDownThenRunsItsClock) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  setGold(100);
  m.magicPenClick();
  m.unpickYes();
  // 99 stands for the pen in selectColor, where palette colours have their index. It is set at
  // confirmation, so the pen already paints during the countdown, before its clock starts.
  EXPECT_EQ(m.selectColor, 99);
  // The item column reads as busy: its items in place, evenly dimmed and not pressable, no slab.
  EXPECT_TRUE(shown(m.magicBtn));
  EXPECT_FALSE(shown(m.sprayBtn));
  EXPECT_FALSE(shown(m.itemLock));
  for (const engine::ObjectRef* b : {&m.magicBtn, &m.bombBtn}) {
    EXPECT_FALSE(usable(*b));
    EXPECT_FLOAT_EQ((*b)->getComponent<engine::Widget>()->alpha(), 0.5f);
  }
  ASSERT_TRUE(m.countTxt->gameObject().activeSelf());
  EXPECT_EQ(m.countTxt->text(), "3");
  tapCell(7, 7);  // a blue cell, during the countdown
  EXPECT_TRUE(cell(7, 7)->correct);
  host_->advance(1);
  EXPECT_EQ(m.countTxt->text(), "2");
  host_->advance(1);
  EXPECT_EQ(m.countTxt->text(), "1");
  EXPECT_EQ(m.items.magicTime, 0);
  // Steps frame by frame until the number disappears, because magicTime is then read at its full
  // 30; a fixed wait could overshoot and find part of it already used. The limit of 120 frames
  // keeps a stuck countdown from hanging the test.
  for (int i = 0; i < 120 && m.countTxt->gameObject().activeSelf(); ++i) host_->frame();
  EXPECT_FALSE(m.countTxt->gameObject().activeSelf());
  EXPECT_TRUE(shown(m.magicTimer));
  EXPECT_FLOAT_EQ(m.items.magicTime, 30);
  host_->frame();
  // One frame has gone and a little under 30 s is left, so the label, which drops the fraction,
  // reads 29.
  EXPECT_EQ(text(m.magicTimeTxt), "29");
  auto* fill = m.magicTimer->getComponent<engine::Sprite>();
  EXPECT_NEAR(fill->fillAmount(), m.items.magicTime / 30.f, 1e-6);
  host_->advance(14.5);
  EXPECT_NEAR(fill->fillAmount(), m.items.magicTime / 30.f, 1e-6);
  // About 15.5 s of 30 are left, a share near 0.517, which the tolerance of 0.03 allows for.
  EXPECT_NEAR(fill->fillAmount(), 0.5f, 0.03f);
  while (m.items.magicTime > 1.f) host_->frame();
  EXPECT_EQ(text(m.magicTimeTxt), "0") << "the last second reads 0";
  EXPECT_FALSE(usable(m.bombBtn)) << "busy to the last second";
  // At most one second was left, so 1.1 s runs the clock out and the pen gives up the selection
  // without restoring the earlier colour.
  host_->advance(1.1);
  EXPECT_EQ(m.items.magicTime, 0);
  EXPECT_EQ(m.selectColor, -1);
  EXPECT_FALSE(shown(m.magicTimer));
  EXPECT_TRUE(shown(m.magicBtn));
  EXPECT_FALSE(shown(m.itemLock));
  EXPECT_TRUE(usable(m.magicBtn) && usable(m.bombBtn)) << "the items are back";
  EXPECT_FLOAT_EQ(m.bombBtn->getComponent<engine::Widget>()->alpha(), 1.f);
}

TEST_F(ItemsTest, TheClockStandsStillUnderThePauseAndItemPanels) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  setGold(300);
  m.magicPenClick();
  m.unpickYes();
  // Three seconds of countdown and about one of clock, so the value lies a little under 30 and is
  // certain to be running.
  host_->advance(4);
  const float running = m.items.magicTime;
  ASSERT_GT(running, 25.f);
  ASSERT_LT(running, 30.f);

  m.pauseGame();
  ASSERT_TRUE(m.flow.isPause);
  host_->advance(5);
  // Exact equality is right here: while the game is paused nothing is subtracted, so not even
  // rounding may move the value.
  EXPECT_EQ(m.items.magicTime, running);
  m.resumeGame();
  // Stops inside the 0.3 s before touchReset, where the panel is gone but isPause still holds the
  // clock.
  host_->advance(0.25);
  EXPECT_EQ(m.items.magicTime, running) << "touches and the clock wait for touchReset";
  host_->advance(1);
  const float afterPause = m.items.magicTime;
  EXPECT_LT(afterPause, running);

  // Opening another item's panel also holds the pen's clock. The bomb is not confirmed, so
  // cancelling lets the pen run on from the same value.
  m.bombClick();
  ASSERT_TRUE(m.items.isUnpick);
  host_->advance(5);
  EXPECT_EQ(m.items.magicTime, afterPause);
  m.unpickCancel();
  host_->advance(1);
  EXPECT_LT(m.items.magicTime, afterPause);
}

TEST_F(ItemsTest, AnItemCanCompleteThePicture) {
  // 3 x 3 red with one blue cell: a bomb anywhere paints all of it.
  int n = 0;
  for (const char* item : {"bomb", "spray", "magic pen"}) {
    SCOPED_TRACE(item);
    ++n;  // a picture of its own for each, so that each completion is a first one
    writePicture(n, picture(3, 3, [](int x, int y) { return x == 2 && y == 2 ? kBlue : kRed; }));
    LevelManager& m = open(n, 1);
    const std::string it = item;
    setGold(200);
    if (it == "spray") {
      // Blue by hand first; the spray finishes red, the last colour.
      m.selectColor = 1;
      tapCell(2, 2);
      // Goes through the palette so that the spray is offered for red, whose eight cells are all
      // still open.
      selectColour(0);
      m.sprayClick();
      m.unpickYes();
      host_->advance(1.6);
    } else if (it == "bomb") {
      // In the small group the radius is 5. The farthest two cells of a 3 x 3 board are 2 and 2
      // apart, and 4 + 4 = 8 is below 25.
      armBomb();
      tapCell(1, 1);
    } else {
      m.magicPenClick();
      m.unpickYes();
      // No time passes between the taps, so the ninth one completes the picture while the
      // countdown still stands at its start.
      for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) tapCell(x, y);  // during the countdown
    }
    EXPECT_TRUE(m.flow.isRestart);
    EXPECT_FALSE(m.items.isBomb);
    host_->advance(1.2);
    EXPECT_TRUE(shown(m.clearPanel));
    EXPECT_EQ(text(m.clearGold), "+5");
    // The spray pays for eight red cells, giving 200 - 8 + 5 = 197; the other two give 200 - 100 +
    // 5 = 105. The 5 is the small group's reward for the picture.
    const int paid = it == "spray" ? 8 : 100;
    EXPECT_EQ(Vars::gold, 200 - paid + 5);
    EXPECT_EQ(storedGold(), 200 - paid + 5);
    // Passes the point where the pen's countdown would have ended, so a clock started late by a
    // finished game would be seen.
    host_->advance(3);
    EXPECT_EQ(m.items.magicTime, 0) << "a countdown cut short by the completion starts no clock";
    EXPECT_FALSE(shown(m.magicTimer));
    EXPECT_FALSE(shown(m.itemLock));
    EXPECT_FALSE(m.countTxt->gameObject().activeSelf());
  }
}

TEST_F(ItemsTest, ReplayDropsACountdownStillRunning) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  setGold(100);
  m.magicPenClick();
  m.unpickYes();
  host_->advance(1);
  m.replayGame();
  // The countdown had about two seconds to go, so three are enough to show that the old one does
  // not start a clock on the new board.
  host_->advance(3);
  EXPECT_EQ(m.items.magicTime, 0);
  EXPECT_FALSE(m.countTxt->gameObject().activeSelf());
  EXPECT_NE(m.selectColor, 99);
}

TEST_F(ItemsTest, TheOnScreenControlsReachTheirHandlers) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  setGold(500);
  EXPECT_TRUE(shown(m.magicBtn));
  EXPECT_TRUE(shown(m.bombBtn));
  EXPECT_TRUE(shown(m.sprayBtn)) << "a colour is selected when the board opens";
  // The place is read from the button itself at the time of the tap, so the test follows the
  // layout instead of repeating its numbers.
  auto at = [&](const engine::ObjectRef& o) {
    return screenOf(o->transform.position().xy());
  };
  struct Case {
    engine::ObjectRef LevelManager::*button;
    int idx;
  };
  // Here the items are reached by touch, not by calling their methods, so a button wired to the
  // wrong handler shows up as a wrong index.
  for (const Case c : {Case{&LevelManager::magicBtn, 1}, Case{&LevelManager::bombBtn, 2}, Case{&LevelManager::sprayBtn, 3}}) {
    tap(at(m.*c.button));
    host_->frame();
    ASSERT_TRUE(m.items.isUnpick);
    EXPECT_EQ(m.items.itemUseIdx, c.idx);
    tap(screenOf({-135, -45}));  // cancel
    host_->frame();
    EXPECT_FALSE(m.items.isUnpick);
  }
  // The lock keeps a second item out of reach while one is in hand, and leaves the board playable.
  m.bombClick();
  tap(screenOf({135, -45}));  // yes
  host_->advance(0.15);
  ASSERT_TRUE(m.items.isBomb);
  // The button is still in its place under the lock, but the tap must not open its panel while the
  // bomb is in hand.
  tap(at(m.magicBtn));
  host_->frame();
  EXPECT_FALSE(m.items.isUnpick);
  tapCell(4, 4);
  EXPECT_FALSE(m.items.isBomb);
  EXPECT_TRUE(cell(4, 4)->correct);
}

TEST_F(ItemsTest, EffectsRemoveThemselvesAfterOneAndTwoSeconds) {
  writePicture(1, bombField());
  LevelManager& m = open(1, 1);
  // Covers both items: 100 for the bomb, then one gold for each red cell still open. The blast
  // paints 69 of the 440 red cells, so the spray costs 371.
  setGold(1000);
  armBomb();
  tapCell(10, 10);
  engine::GameObject* burst = m.parent->findChild("brushEffect");
  ASSERT_NE(burst, nullptr);
  EXPECT_NE(burst->getComponent<EffectDelete>(), nullptr);
  EXPECT_NE(burst->getComponent<engine::Sprite>(), nullptr);
  // The raw pointer is of no use once the effect has removed itself; the reference can still be
  // asked and then gives null.
  engine::ObjectRef burstRef(burst);
  // 0.9 s and then 0.2 s more put one check on each side of the effect's one second. The mist
  // below is bracketed in the same way around two.
  host_->advance(0.9);
  EXPECT_TRUE(burstRef.get());
  host_->advance(0.2);
  EXPECT_FALSE(burstRef.get());

  selectColour(0);
  m.sprayClick();
  m.unpickYes();
  engine::GameObject* mist = m.uiPanel->findChild("sprayEffect");
  ASSERT_NE(mist, nullptr);
  EXPECT_NE(mist->getComponent<EffectDelect2>(), nullptr);
  auto* tex = mist->getComponent<engine::TextureWidget>();
  ASSERT_NE(tex, nullptr);
  // The tint's own alpha is left out and replaced by 1, so the comparison with red is about the
  // hue and not about how transparent the mist is.
  EXPECT_TRUE(colorsEqual({tex->color().r, tex->color().g, tex->color().b, 1}, kRed))
      << "tinted with the colour: " << tex->color().r << " " << tex->color().g << " " << tex->color().b;
  engine::ObjectRef mistRef(mist);
  host_->advance(1.9);
  EXPECT_TRUE(mistRef.get());
  host_->advance(0.2);
  EXPECT_FALSE(mistRef.get());
}

TEST_F(ItemsTest, ItemsAreRefusedOnceThePictureIsComplete) {
  writePicture(1, solid(2, 1));
  setGold(500);
  LevelManager& m = open(1);
  selectColour(0);
  tapCell(0, 0);
  tapCell(1, 0);
  ASSERT_TRUE(m.flow.isRestart);
  auto press = [&](const char* button) {
    engine::GameObject* b = m.uiPanel->findChild(button);
    ASSERT_NE(b, nullptr);
    // Taps as a player could, so a button that is hidden, itself or through a parent, is passed
    // over; the checks after each press hold in both cases.
    if (b->activeInHierarchy()) tap(screenOf(b->transform.localPosition.xy()));
  };
  // While the clear panel is on its way, then while the finished board is looked at.
  press("magicBtn");
  EXPECT_FALSE(m.items.isUnpick);
  EXPECT_FALSE(m.unpickPanel->activeSelf());
  host_->advance(1.1);
  m.showImg();
  press("bombBtn");
  // Calls the methods directly, past the controls, so the refusal has to be in the methods and not
  // just in hidden buttons.
  m.magicPenClick();
  m.sprayClick();
  EXPECT_FALSE(m.items.isUnpick);
  EXPECT_FALSE(m.unpickPanel->activeSelf());
  EXPECT_FALSE(m.itemLock->activeSelf());
  // A confirmation with no item chosen must do nothing. The 0.2 s lets the bomb's 0.1 s arming
  // delay pass before isBomb is checked.
  m.unpickYes();
  host_->advance(0.2);
  EXPECT_FALSE(m.items.isBomb);
  EXPECT_EQ(m.items.magicTime, 0.f);
  EXPECT_EQ(Vars::gold, 500 + m.completion.getGold);  // the clear's reward only
}

}  // namespace
}  // namespace game::testing
