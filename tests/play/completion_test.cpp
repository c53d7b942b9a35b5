// Counting, completion, gold, reward points for progress and the saved painting's content.
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/reward/reward_bridge_aes.h"
#include "play/level_fixture.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

// Paints levels through taps on their cells, and gives the reward tests a signed-in bridge that
// starts from zero points.
class CompletionTest : public LevelTest {
 protected:
  // Finishes the board whatever its state: holes (null cells) and cells already correct are
  // skipped, so it also works after a partial painting.
  void paintAll() {
    LevelManager& m = lm();
    for (int x = 0; x < m.pixels.width(); ++x)
      for (int y = 0; y < m.pixels.height(); ++y)
        if (PIXEL* c = m.pixels.at(x, y); c && !c->correct) {
          // Cell numbers start at 1 and selectColor at 0. The colour is chosen again before each
          // tap because finishing a colour sets selectColor to -1.
          m.selectColor = c->num - 1;
          tapCell(x, y);
        }
  }
  RewardBridgeAES& signedIn() {
    RewardBridgeAES* rb = RewardBridgeAES::Instance();
    EXPECT_NE(rb, nullptr);
    rb->SetRBState(RewardBridgeAES::STATE_SIGNIN);
    // Zeroed so that a test reads only the points reported after this call.
    rb->SetRbPoint(0);
    return *rb;
  }
};

TEST_F(CompletionTest, FinishingAColourRetiresItsButton) {
  // Two red cells and one blue: the second tap finishes red while the board stays open, and the
  // third finishes the board.
  writePicture(1, picture(3, 1, [](int x, int) { return x < 2 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  tapCell(0, 0);
  EXPECT_EQ(m.mistakeTxt->text(), "1");
  tapCell(1, 0);
  EXPECT_FALSE(m.mistakeTxt->gameObject().activeSelf());
  engine::GameObject* b = m.palette.palletBtns[0].get();
  EXPECT_FALSE(b->getComponent<engine::Collider>()->enabled());
  EXPECT_EQ(b->findChild("Label")->getComponent<engine::Label>()->text(), "");
  EXPECT_TRUE(b->findChild("clear")->activeSelf());
  EXPECT_FALSE(b->findChild("select")->activeSelf());
  EXPECT_EQ(m.selectColor, -1);
  EXPECT_FALSE(m.flow.isRestart);

  // The magic pen keeps its mode when it finishes a colour.
  m.selectColor = 99;
  // This cell is blue and blue was not chosen: 99 paints it all the same.
  tapCell(2, 0);
  EXPECT_EQ(m.selectColor, 99);
  EXPECT_TRUE(m.flow.isRestart);
  host_->advance(1.05);  // the completion's second stage ends the pen
  EXPECT_EQ(m.selectColor, -1);
}

TEST_F(CompletionTest, FirstCompletionGivesGroupGoldOnceAfterOneSecond) {
  struct Case {
    int tapNum, gold;
  };
  // Serves as picture, level and saved-state number, so each case completes a level that has not
  // been cleared before.
  int n = 1;
  for (const Case c : {Case{1, 5}, Case{2, 10}, Case{3, 20}}) {
    SCOPED_TRACE(c.tapNum);
    writePicture(n, solid(2, 2));
    // The lists hold level numbers less one: for n = 2 they are {1, 2}. All three groups get the
    // same list, so tapNum alone decides the gold.
    Vars::smallList = Vars::middleList = Vars::largeList = {n - 1, n};
    LevelManager& m = open(n, c.tapNum);
    const int before = Vars::gold;
    paintAll();
    EXPECT_TRUE(m.flow.isRestart);
    // The last tap sets isRestart at once, but the panel has to wait for the second stage, a
    // second later.
    EXPECT_FALSE(m.clearPanel->activeSelf());
    host_->advance(1.05);
    ASSERT_TRUE(m.clearPanel->activeSelf());
    EXPECT_EQ(Vars::gold, before + c.gold);
    EXPECT_EQ(engine::prefs(host_->engine()).getInt("gold"), Vars::gold);
    EXPECT_EQ(m.clearGold->text(), "+" + std::to_string(c.gold));
    EXPECT_TRUE(m.clearGold->gameObject().activeSelf());
    EXPECT_EQ(Vars::clearLevels[n - 1], 1);
    EXPECT_EQ(m.cam->orthographicSize, 1);
    EXPECT_EQ(m.parent->transform.localPosition, m.homePosition());

    // Again: no gold, label hidden.
    m.replayGame();
    // paintAll skips correct cells, so the second completion can only happen once the replay has
    // emptied the board.
    host_->advance(0.35);
    paintAll();
    host_->advance(1.05);
    // The total is still the one after the first completion: the replay added nothing.
    EXPECT_EQ(Vars::gold, before + c.gold);
    EXPECT_FALSE(m.clearGold->gameObject().activeSelf());
    ++n;
  }
}

TEST_F(CompletionTest, ACompleteSavedPaintingCompletesDuringLoadingWithoutPoints) {
  writePicture(7, solid(3, 3, kBlue));
  // The saved painting equals the picture, so every cell is restored as correct and none is left
  // to tap.
  writeSaved(7, solid(3, 3, kBlue));
  RewardBridgeAES& rb = signedIn();
  Vars::screenWid = 1;
  Vars::init();
  Vars::selectLevel = 7;
  Vars::tapNum = 2;
  ASSERT_TRUE(host_->engine().loadSceneNow("LEVEL"));
  host_->frame();  // start-up: no second needed
  LevelManager& m = lm();
  EXPECT_TRUE(m.clearPanel->activeSelf());
  EXPECT_TRUE(m.flow.isRestart);
  EXPECT_TRUE(m.isStart);
  EXPECT_EQ(rb.GetRbPoint(), 0);
  // The same 10 that tapNum 2 pays in the test above: a completion found while loading still gives
  // its gold, though no points.
  EXPECT_EQ(Vars::gold, 10);
}

TEST_F(CompletionTest, EveryHundredthCreditedPaintAndTheCompletionReportPoints) {
  writePicture(1, solid(11, 10));  // 110 cells
  writeSaved(1, picture(11, 10, [](int x, int y) { return x == 0 && y < 5 ? kRed : Color::clear(); }));  // 5 restored
  RewardBridgeAES& rb = signedIn();
  LevelManager& m = open(1, 3);
  int tapped = 0;
  // Column 0 starts at y = 5, past the restored cells: 5 + 10 x 10 = 105 taps for 110 cells.
  for (int x = 0; x < 11; ++x)
    for (int y = x == 0 ? 5 : 0; y < 10; ++y) {
      // Checked before the tap, with 99 made. Had the 5 restored cells counted, the hundredth
      // would have come at tap 95 and the points would no longer be 0.
      if (tapped == 99) {
        EXPECT_EQ(rb.GetRbPoint(), 0) << "restored cells do not count";
        EXPECT_EQ(m.completion.correctCount, 99);
      }
      tapCell(x, y);
      ++tapped;
      if (tapped == 100) {
        EXPECT_EQ(rb.GetRbPoint(), Vars::RBCLICKPOINT);
        EXPECT_EQ(m.completion.correctCount, 100);
        // Cleared so that the 0 after tap 104 and the completion's points after tap 105 are fresh
        // reports, not what the hundredth tap left.
        rb.SetRbPoint(0);
      }
      if (tapped == 104) { EXPECT_EQ(rb.GetRbPoint(), 0) << "101st to 104th report nothing"; }
    }
  EXPECT_EQ(tapped, 105);
  EXPECT_TRUE(m.flow.isRestart);
  // The completion's report came last, with the large group's points.
  EXPECT_EQ(rb.GetRbPoint(), Vars::LEVEL3COMPLETED);
  // Finishing the board also puts the count of credited paints back to 0, from 105.
  EXPECT_EQ(m.completion.correctCount, 0);
}

TEST_F(CompletionTest, SavedPaintingHoldsOnlyCorrectCellsUpright) {
  // 3 x 2, hole at (1, 1); row 1 is the top row of the file.
  writePicture(4, picture(3, 2, [](int x, int y) { return x == 1 && y == 1 ? Color::clear() : (y == 0 ? kRed : kBlue); }));
  LevelManager& m = open(4);
  m.selectColor = 0;
  tapCell(0, 0);  // right
  m.selectColor = 0;
  tapCell(0, 1);  // wrong (red on blue)
  m.selectColor = 1;
  tapCell(2, 1);  // right
  // Leaving for home writes the painting, so the file is read only after it.
  m.home();
  auto saved = readSaved(4);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->width(), 3);
  ASSERT_EQ(saved->height(), 2);
  EXPECT_EQ(saved->getPixel(0, 0), kRed);
  // Three different cells come out clear: this one was painted wrongly, (1, 1) is a hole and (1,
  // 0) was never painted.
  EXPECT_EQ(saved->getPixel(0, 1), Color::clear());
  EXPECT_EQ(saved->getPixel(1, 1), Color::clear());
  // An upside-down file would have this blue in row 0 and the red of (0, 0) in row 1.
  EXPECT_EQ(saved->getPixel(2, 1), kBlue);
  EXPECT_EQ(saved->getPixel(1, 0), Color::clear());
}

TEST_F(CompletionTest, AFullyWrongPaintingSavesFullyTransparent) {
  writePicture(2, picture(2, 2, [](int x, int) { return x == 0 ? kRed : kBlue; }));
  LevelManager& m = open(2);
  // The colours are swapped on purpose: blue goes on the red column, then red on the blue one, so
  // every cell is painted and none is correct.
  m.selectColor = 1;
  tapCell(0, 0);
  tapCell(0, 1);
  m.selectColor = 0;
  tapCell(1, 0);
  tapCell(1, 1);
  m.saveTexture();
  auto saved = readSaved(2);
  ASSERT_TRUE(saved);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) EXPECT_EQ(saved->getPixel(x, y), Color::clear());
}

TEST_F(CompletionTest, AFailedWriteKeepsTheOldFileAndLogs) {
  writePicture(3, solid(2, 2));
  LevelManager& m = open(3);
  tapCell(0, 0);
  m.saveTexture();
  auto before = engine::dataFolder(host_->engine()).readAll("3.PNG");
  ASSERT_TRUE(before);
  // Tests run as root, where folder modes do not stop a write: a name the data folder refuses
  // stands in for a full or read-only disk.
  m.path = "3.PNG/x";
  engine::LogCapture log;
  // One more correct cell makes the painting differ from the file, so equal bytes below show that
  // the failed save left it alone.
  tapCell(1, 0);
  m.saveTexture();
  EXPECT_TRUE(log.contains("saveTexture: 3.PNG/x could not be written; the earlier file is kept"));
  EXPECT_EQ(engine::dataFolder(host_->engine()).readAll("3.PNG"), before);
  host_->frames(2);  // the game goes on
  EXPECT_TRUE(m.isStart);
}

TEST_F(CompletionTest, ClearPanelPictureKeepsItsShapeAt512Or460HighAndTheLastOfAGroupHasNoNext) {
  struct Case {
    int w, h;
    float tw, th;
  };
  int n = 1;
  // 30 x 20 is set to 512 wide: 512 x 20 / 30 = 341.3, expected as 342. 17 x 23 is set to 460
  // high: 460 x 17 / 23 = 340.
  for (const Case c : {Case{30, 20, 512, 342}, Case{17, 23, 340, 460}, Case{20, 20, 460, 460}}) {
    SCOPED_TRACE(c.w);
    writePicture(n, solid(c.w, c.h));
    Vars::middleList = {0, 1};
    LevelManager& m = open(n, 2);
    m.clear();
    EXPECT_FLOAT_EQ(m.clearTexture->width(), c.tw);
    EXPECT_FLOAT_EQ(m.clearTexture->height(), c.th);
    // The group {0, 1} holds levels 1 and 2, so level 2 ends it. Level 3 is not in the list, and
    // its next button stays enabled.
    const bool last = n == 2;
    EXPECT_EQ(m.nextBtn->getComponent<engine::Collider>()->enabled(), !last);
    EXPECT_FLOAT_EQ(m.nextBtn->getComponent<engine::Widget>()->alpha(), last ? 0.5f : 1.f);
    ++n;
  }
}

TEST_F(CompletionTest, ViewingTheFinishedBoardMovesTheClearPanelAwayAndBack) {
  writePicture(1, solid(2, 1));
  LevelManager& m = open(1);
  m.clear();
  m.showImg();
  EXPECT_EQ(m.clearPanel->transform.localPosition, (engine::Vec3{-2000, 0, 0}));
  EXPECT_TRUE(m.showCloseBtn->activeSelf());
  // A tap at the control's place on the screen, not a direct call, so the control must really be
  // there to take it.
  tap(screenOf(m.showCloseBtn->transform.localPosition.xy()));  // the close control
  EXPECT_EQ(m.clearPanel->transform.localPosition, (engine::Vec3{0, 0, 0}));
  EXPECT_FALSE(m.showCloseBtn->activeSelf());
}

}  // namespace
}  // namespace game::testing
