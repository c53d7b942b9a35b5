// What a kill, a failed write or an early exit may cost: the gold paid for an item is never gone
// while the cells it bought are, nor the cells kept while the gold comes back, and a completion's
// cleared mark and gold are stored together.
#include <sqlite3.h>

#include <algorithm>

#include "engine/core/input.h"
#include "engine/io/storage_fault.h"
#include "game/play/items.h"
#include "play/level_fixture.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

// 8 x 8: the first 37 cells in scan order red (palette 0), the other 27 blue.
engine::Texture red37() {
  return picture(8, 8, [](int x, int y) { return x * 8 + y < 37 ? kRed : kBlue; });
}

class DurabilityTest : public LevelTest {
 protected:
  // Cells the saved painting of picture n holds; 0 without one.
  int savedCells(int n) {
    auto t = readSaved(n);
    if (!t) return 0;
    int count = 0;
    for (int x = 0; x < t->width(); ++x)
      for (int y = 0; y < t->height(); ++y) count += t->getPixel(x, y).a > 0 ? 1 : 0;
    return count;
  }
  // Cells of the bomb's disc at (4, 4) of red37 in the small group (radius 5), short of the whole picture.
  static int bombDisc() {
    int disc = 0;
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) disc += (x - 4) * (x - 4) + (y - 4) * (y - 4) < 25 ? 1 : 0;
    return disc;
  }
  void armBomb() {
    lm().bombClick();
    lm().unpickYes();
    host_->advance(0.15);
  }
  // Runs SQL on the store's file through a connection of its own, as another program would.
  void execOnStore(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((host_->dataDir() / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
};

TEST_F(DurabilityTest, ThePaintingOnDiskFollowsTheBoardWithinTwoSeconds) {
  writePicture(1, solid(10, 10));
  LevelManager& m = open(1);
  // A long stroke: a cell every 0.2 s for 6 s. At every moment each cell painted 2 s ago or more
  // is on disk.
  std::vector<double> paintedAt;
  for (int i = 0; i < 30; ++i) {
    tapCell(i % 10, i / 10);
    paintedAt.push_back(host_->engine().time());
    host_->advance(0.2);
    const double now = host_->engine().time();
    const int due = static_cast<int>(std::count_if(paintedAt.begin(), paintedAt.end(), [now](double t) { return now - t >= 2.0; }));
    ASSERT_GE(savedCells(1), due) << "at " << now;
  }
  // The stroke ends: everything is on disk about a second later.
  host_->advance(1.2);
  EXPECT_EQ(savedCells(1), 30);
  EXPECT_FALSE(m.paintingUnsaved());
  // Nothing changes, nothing is written.
  ASSERT_TRUE(engine::dataFolder(host_->engine()).remove("1.PNG"));
  host_->advance(5);
  EXPECT_FALSE(engine::dataFolder(host_->engine()).exists("1.PNG"));
  // Replay throws the painting away; no autosave brings it back.
  tapCell(9, 9);
  m.replayGame();
  host_->advance(3);
  EXPECT_FALSE(engine::dataFolder(host_->engine()).exists("1.PNG"));
}

TEST_F(DurabilityTest, AKillLosesAtMostTheLastTwoSecondsOfPainting) {
  writePicture(1, solid(10, 10));
  killedRun([&] {
    open(1);
    for (int i = 0; i < 5; ++i) tapCell(i, 0);
    host_->advance(2.1);
    tapCell(9, 9);  // the last second's cell may be lost
  });
  auto saved = readSaved(1);
  ASSERT_TRUE(saved);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(saved->getPixel(i, 0), kRed) << i;
}

TEST_F(DurabilityTest, AKillNeverSeparatesAnItemsPriceFromItsSavedCells) {
  writePicture(1, red37());
  const int disc = bombDisc();
  const auto spray = [this] {
    lm().sprayClick();
    lm().unpickYes();
    host_->advance(1.52);
  };
  const auto bomb = [this] {
    armBomb();
    tapCell(4, 4);
  };
  struct Case {
    const char* name;
    std::function<void()> play;
    int gold;   // after the kill and a new start
    int cells;  // in the saved painting
    // The kill comes after the painting is renamed into place and before the record of the
    // payment goes: acted out by refusing the record's removal.
    bool recordOutlivesTheSave = false;
  };
  const Case cases[] = {
      {"spray killed in its wait",
       [this] {
         lm().sprayClick();
         lm().unpickYes();
         host_->advance(0.5);
       },
       100, 0},
      {"spray killed just after it painted", spray, 63, 37},
      {"spray killed before its record went", spray, 63, 37, true},
      {"bomb killed just after it went off", bomb, 0, disc},
      {"bomb killed before its record went", bomb, 0, disc, true},
      {"magic pen killed in its clock after an autosave",
       [this] {
         lm().magicPenClick();
         lm().unpickYes();
         host_->advance(3.1);
         tapCell(7, 7);
         host_->advance(2.5);
       },
       0, 1},
      {"magic pen killed in its countdown",
       [this] {
         lm().magicPenClick();
         lm().unpickYes();
         host_->advance(1);
       },
       100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::dataFolder(host_->engine()).remove("1.PNG");
    setGold(100);
    if (c.recordOutlivesTheSave)
      execOnStore(
          "CREATE TRIGGER keep_record BEFORE DELETE ON kv WHEN OLD.key IN ('itemPayments', 'itemGoldUnsaved') "
          "BEGIN SELECT RAISE(ABORT, 'killed'); END");
    killedRun([&] {
      open(1, 1);
      c.play();
      if (c.recordOutlivesTheSave) execOnStore("DROP TRIGGER keep_record");
    });
    EXPECT_EQ(Vars::gold, c.gold);
    EXPECT_EQ(savedCells(1), c.cells);
    EXPECT_FALSE(engine::prefs(host_->engine()).hasKey(ITEM_PAYMENTS_KEY)) << "settled at the start";
  }
}

TEST_F(DurabilityTest, APaymentTheDiskRefusesIsHeldAndWrittenBeforeTheCellsItPaidFor) {
  writePicture(1, red37());
  const int disc = bombDisc();
  // The bomb goes off on a full disk; a few seconds on, the disk may take writes again.
  const auto bombOnAFullDisk = [this] {
    armBomb();
    engine::ScopedStorageFault full(engine::StorageFault::DiskFull);
    engine::LogCapture log;
    tapCell(4, 4);
    host_->advance(3);
    EXPECT_TRUE(log.contains("the payment of 100 gold is kept in memory until the disk takes it"));
  };
  struct Case {
    const char* name;
    std::function<void()> after;  // with the disk back
    int gold, cells;
  };
  const Case cases[] = {
      {"killed while the disk is full", [] {}, 100, 0},
      {"killed once the disk took writes again", [this] { host_->advance(2.5); }, 0, disc},
      {"a clean quit as the disk takes writes again", [this] { host_->engine().endRun(); }, 0, disc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::dataFolder(host_->engine()).remove("1.PNG");
    setGold(100);
    killedRun([&] {
      open(1, 1);
      bombOnAFullDisk();
      c.after();
    });
    EXPECT_EQ(Vars::gold, c.gold);
    EXPECT_EQ(storedGold(), c.gold);
    EXPECT_EQ(savedCells(1), c.cells);
  }
}

TEST_F(DurabilityTest, ReplayDuringTheSpraysWaitGivesItsPriceBack) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  setGold(100);
  m.sprayClick();
  m.unpickYes();
  ASSERT_EQ(Vars::gold, 63);
  host_->advance(0.5);
  m.replayGame();
  EXPECT_EQ(Vars::gold, 100);
  EXPECT_EQ(storedGold(), 100);
  EXPECT_EQ(m.goldTxt->text(), "100");
  host_->advance(2);
  EXPECT_EQ(m.checkCnt[0], 37) << "nothing painted on the new board";
  EXPECT_EQ(Vars::gold, 100);
}

TEST_F(DurabilityTest, ACompletionIsStoredWholeOrNotAtAll) {
  writePicture(1, solid(1, 2));
  const auto clearedInStore = [this] {
    return Vars::parseClears(engine::prefs(host_->engine()).getString("clears"), Vars::maxLevel)[0] == 1;
  };
  // Killed in the second before the clear panel: the mark and the gold are both there.
  setGold(7);
  killedRun([&] {
    open(1);
    tapCell(0, 0);
    tapCell(0, 1);
    host_->advance(0.5);
  });
  EXPECT_TRUE(clearedInStore());
  EXPECT_EQ(Vars::clearLevels[0], 1);
  EXPECT_EQ(Vars::gold, 17);

  // The gold cannot be written: the cleared mark is not kept without it.
  engine::dataFolder(host_->engine()).remove("1.PNG");
  writePicture(2, solid(1, 2));
  execOnStore(
      "CREATE TRIGGER no_gold BEFORE UPDATE ON kv WHEN NEW.key = 'gold' BEGIN SELECT RAISE(ABORT, 'full'); END");
  LevelManager& m = open(2);
  engine::LogCapture log;
  tapCell(0, 0);
  tapCell(0, 1);
  ASSERT_TRUE(m.flow.isRestart);
  host_->advance(1.05);  // the clear panel, too, is past
  EXPECT_TRUE(log.contains("could not be stored"));
  host_->restart();
  Vars::reset();
  registerGame();
  Vars::init();
  EXPECT_EQ(Vars::clearLevels[1], 0);
  EXPECT_EQ(Vars::gold, 17);
}

TEST_F(DurabilityTest, BackKeyBeforeTheClearPanelStillRecordsTheCompletion) {
  writePicture(1, solid(1, 2));
  LevelManager& m = open(1, 2);
  setGold(0);
  tapCell(0, 0);
  tapCell(0, 1);
  ASSERT_TRUE(m.flow.isRestart);
  host_->advance(0.3);
  ASSERT_FALSE(m.clearPanel->activeSelf());
  host_->backKey();
  host_->frames(2);
  ASSERT_EQ(host_->engine().activeScene(), "MAIN");
  EXPECT_EQ(Vars::clearLevels[0], 1);
  EXPECT_EQ(engine::prefs(host_->engine()).getString("clears").substr(0, 2), "1,");
  EXPECT_EQ(Vars::gold, 10);
  EXPECT_EQ(storedGold(), 10);
}

TEST_F(DurabilityTest, TheMagicPenKeepsTheSelectionThroughItsCountdownAndClock) {
  writePicture(1, red37());
  LevelManager& m = open(1);
  setGold(100);
  m.magicPenClick();
  m.unpickYes();
  const auto tryToTakeItsPlace = [&] {
    selectColour(1);  // as the palette button does
    host_->key(engine::Key::Digit1);
    host_->frame();
    m.resetPixel();  // the eraser
  };
  tryToTakeItsPlace();  // during the 3-2-1
  EXPECT_EQ(m.selectColor, 99);
  host_->advance(3.1);
  ASSERT_GT(m.items.magicTime, 0);
  tryToTakeItsPlace();  // during the clock
  EXPECT_EQ(m.selectColor, 99);
  tapCell(7, 7);  // blue, painted right by the pen
  EXPECT_TRUE(cell(7, 7)->correct);
  host_->advance(30);
  EXPECT_EQ(m.selectColor, -1);
  selectColour(1);
  EXPECT_EQ(m.selectColor, 1) << "the palette is back once the pen is over";
}

}  // namespace
}  // namespace game::testing
