// Undo and redo on the game screen, through the input queue: a tap, a stroke, the eraser and the
// bomb are one step each; the on-screen controls, the keys and the controller reach them; undone
// paint leaves the saved painting and the fill log; no gold comes back; a finished picture stays
// finished; the history goes with the board.
#include "engine/core/input.h"
#include "engine/ui/interaction.h"
#include "game/state/fill_log.h"
#include "play/level_fixture.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

using engine::Key;

// 6 x 6: red (palette 0) where x < 3, blue (palette 1) elsewhere.
engine::Texture halves() {
  return picture(6, 6, [](int x, int) { return x < 3 ? kRed : kBlue; });
}

class UndoTest : public LevelTest {
 protected:
  Vec2 at(engine::GameObject* o) { return screenOf(o->transform.position().xy()); }
  void press(Key k) {
    host_->key(k);
    host_->frame();
  }
  int correctCells() {
    int n = 0;
    lm().forEachCell([&n](PIXEL& c, int, int) { n += c.correct ? 1 : 0; });
    return n;
  }
  std::filesystem::path data() { return engine::dataFolder(host_->engine()).root(); }
};

TEST_F(UndoTest, ATapAStrokeAndTheEraserAreOneStepEachThroughControlsKeysAndController) {
  writePicture(1, halves());
  LevelManager& m = open(1);
  selectColour(0);
  ASSERT_NE(m.undo.undoButton(), nullptr);
  EXPECT_TRUE(m.undo.undoButton()->activeInHierarchy());
  EXPECT_FALSE(m.undo.canUndo());

  // A tap, undone by the on-screen control (mouse or finger), redone by Ctrl+Y.
  tapCell(0, 0);
  host_->frame();
  ASSERT_TRUE(cell(0, 0)->correct);
  EXPECT_EQ(m.checkCnt[0], 17);
  tap(at(m.undo.undoButton()));
  EXPECT_FALSE(cell(0, 0)->correct);
  EXPECT_EQ(m.checkCnt[0], 18);
  EXPECT_EQ(m.mistakeTxt->text(), "18") << "the count follows";
  EXPECT_EQ(m.undo.redoSteps(), 1u);
  press(Key::Redo);
  EXPECT_TRUE(cell(0, 0)->correct);
  EXPECT_EQ(m.checkCnt[0], 17);
  EXPECT_EQ(m.completion.correctCount, 1) << "a cell painted again earns no second reward points";

  // A stroke through three cells: one Ctrl+Z takes all three back, the controller's Back redoes.
  stroke(cellPx(0, 2), {cellPx(1, 2), cellPx(2, 2)});
  host_->frame();
  ASSERT_EQ(correctCells(), 4);
  EXPECT_EQ(m.undo.steps(), 2u);
  press(Key::Undo);
  EXPECT_EQ(correctCells(), 1) << "the whole stroke is one step";
  EXPECT_TRUE(cell(0, 0)->correct) << "the tap before it stays";
  press(Key::Redo);
  EXPECT_EQ(correctCells(), 4);

  // Wrong paint, then the eraser on it: undoing the eraser brings the wrong paint back, undoing
  // the tap leaves the cell as it was.
  tapCell(4, 0);
  host_->frame();
  ASSERT_TRUE(cell(4, 0)->wrongPaint());
  m.resetPixel();
  tapCell(4, 0);
  host_->frame();
  ASSERT_FALSE(cell(4, 0)->wrongPaint());
  press(Key::Undo);
  EXPECT_TRUE(cell(4, 0)->wrongPaint());
  EXPECT_TRUE(colorsMatch(cell(4, 0)->chechColor, kRed));
  press(Key::Undo);
  EXPECT_FALSE(cell(4, 0)->wrongPaint());
  EXPECT_EQ(correctCells(), 4);

  // The controller: Y undoes, Y with a shoulder held redoes.
  press(Key::Undo);
  EXPECT_EQ(correctCells(), 1);
  host_->keyPress(Key::PageDown);
  host_->frame();
  press(Key::Undo);
  host_->keyUp(Key::PageDown);
  host_->frame();
  EXPECT_EQ(correctCells(), 4) << "Y with a shoulder held redoes";

  // A finger on the control, as on a phone.
  auto& q = host_->engine().inputQueue();
  q.fingerDown(0, at(m.undo.undoButton()));
  host_->frame();
  q.fingerUp(0, at(m.undo.undoButton()));
  host_->frames(2);
  EXPECT_EQ(correctCells(), 1) << "a finger's tap on the control undoes";
  q.fingerDown(0, at(m.undo.redoButton()));
  host_->frame();
  q.fingerUp(0, at(m.undo.redoButton()));
  host_->frames(2);
  EXPECT_EQ(correctCells(), 4);

  // A new step drops what could be redone.
  press(Key::Undo);
  ASSERT_EQ(m.undo.redoSteps(), 3u) << "the stroke, the eraser, the wrong tap";
  tapCell(1, 5);
  host_->frame();
  EXPECT_EQ(m.undo.redoSteps(), 0u);
  EXPECT_FALSE(m.undo.canRedo());
}

TEST_F(UndoTest, UndonePaintLeavesTheSavedPaintingAndTheFillLog) {
  writePicture(1, halves());
  open(1);
  selectColour(0);
  for (int y : {0, 1, 2}) {
    tapCell(0, y);
    host_->frame();
  }
  host_->advance(2.5);  // the autosave window
  ASSERT_EQ(readSaved(1)->getPixel(0, 2).a, 1.f);
  press(Key::Undo);  // (0, 2) back
  press(Key::Undo);  // (0, 1) back
  press(Key::Redo);  // (0, 1) again, now after (0, 0) only
  tapCell(1, 0);
  host_->frame();
  host_->advance(2.5);
  auto saved = readSaved(1);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->getPixel(0, 2).a, 0.f) << "undone paint is saved like any paint";
  EXPECT_EQ(saved->getPixel(0, 1).a, 1.f);
  EXPECT_EQ(saved->getPixel(1, 0).a, 1.f);
  EXPECT_EQ(FillLog::read(data(), 1, 6, 6), (std::vector<Index>{{0, 0}, {0, 1}, {1, 0}}))
      << "the time-lapse shows what stayed, in the order it stayed";
}

TEST_F(UndoTest, TheBombIsOneStepAndItsUndoGivesNoGoldBack) {
  writePicture(1, picture(21, 21, [](int x, int y) { return x == 20 && y == 20 ? kBlue : kRed; }));
  LevelManager& m = open(1);
  Vars::gold = 150;
  engine::prefs(host_->engine()).setInt("gold", 150);
  tapCell(0, 0);  // one cell by hand first
  host_->frame();
  m.bombClick();
  m.unpickYes();
  host_->advance(0.15);
  tapCell(10, 10);
  host_->frame();
  ASSERT_EQ(Vars::gold, 50);
  const int afterBomb = correctCells();
  ASSERT_GT(afterBomb, 50);
  press(Key::Undo);
  EXPECT_EQ(correctCells(), 1) << "every cell of the bomb, and only those";
  EXPECT_TRUE(cell(0, 0)->correct);
  EXPECT_EQ(Vars::gold, 50);
  EXPECT_EQ(engine::prefs(host_->engine()).getInt("gold"), 50) << "no gold back for an item used";
  EXPECT_EQ(m.checkCnt[0], 21 * 21 - 1 - 1);
  host_->advance(2.5);
  auto saved = readSaved(1);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->getPixel(10, 10).a, 0.f);
  press(Key::Redo);
  EXPECT_EQ(correctCells(), afterBomb);
  EXPECT_EQ(Vars::gold, 50) << "and none taken for it again";
}

TEST_F(UndoTest, AFinishedColourComesBackAndAFinishedPictureStaysFinished) {
  writePicture(1, picture(2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  selectColour(0);
  tapCell(0, 0);
  host_->frame();
  engine::GameObject* red = m.palette.palletBtns[0].get();
  ASSERT_FALSE(red->getComponent<engine::Collider>()->enabled()) << "red is finished";
  press(Key::Undo);
  EXPECT_TRUE(red->getComponent<engine::Collider>()->enabled()) << "its button takes presses again";
  EXPECT_EQ(m.checkCnt[0], 1);
  press(Key::Redo);
  selectColour(1);
  tapCell(1, 0);
  host_->frame();
  ASSERT_TRUE(m.flow.isRestart) << "complete";
  press(Key::Undo);
  m.undo.undo();
  EXPECT_TRUE(cell(1, 0)->correct) << "a completed picture cannot be undone";
  EXPECT_EQ(correctCells(), 2);
  EXPECT_FALSE(m.undo.undoButton()->activeInHierarchy()) << "the controls go with the board's play";
}

TEST_F(UndoTest, AHundredAndMoreStepsAreKeptForTheOpenPictureAndDroppedWithIt) {
  writePicture(1, solid(12, 12));
  LevelManager& m = open(1);
  selectColour(0);
  for (int i = 0; i < 120; ++i) {
    tapCell(i % 12, i / 12);
    host_->frame();
  }
  ASSERT_EQ(m.undo.steps(), 120u);
  for (int i = 0; i < 120; ++i) press(Key::Undo);
  EXPECT_EQ(correctCells(), 0);
  for (int i = 0; i < 60; ++i) press(Key::Redo);
  EXPECT_EQ(correctCells(), 60);
  host_->advance(2.5);

  // The history is the open board's: a new run of the game on the same folder finds the
  // painting as saved and nothing to undo.
  host_->restart();
  Vars::reset();
  registerGame();
  Vars::init();
  LevelManager& again = open(1);
  EXPECT_EQ(correctCells(), 60);
  EXPECT_FALSE(again.undo.canUndo());
  press(Key::Undo);
  EXPECT_EQ(correctCells(), 60) << "nothing from the last run is undone";
}

}  // namespace
}  // namespace game::testing
