// The time spent painting a picture, through the input queue on the game screen: frames count
// while the player paints or pans, not while the board is left alone, paused or finished; the
// time reaches the store, shows on the clear panel, and starts again with a new painting. The
// totals (cells, days in a row) follow.
#include "game/state/play_stats.h"
#include "play/level_fixture.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

class PaintTimeTest : public LevelTest {
 protected:
  PlayStats stats() { return PlayStats(engine::prefs(host_->engine())); }
  // Holds the pointer down on the board (a press that does not paint) for `seconds`.
  void holdOnBoard(double seconds) {
    host_->pointerDown(cellPx(1, 1));
    host_->advance(seconds);
    host_->pointerUp(cellPx(1, 1));
    host_->frames(2);
  }
};

TEST_F(PaintTimeTest, OnlyFramesNearThePlayersInputCountNotIdlePausedOrFinished) {
  writePicture(1, picture(6, 6, [](int x, int) { return x < 5 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  selectColour(0);
  // 20 s of input, tapping a cell every 2 s.
  for (int i = 0; i < 10; ++i) {
    tapCell(i % 5, i / 5);
    host_->advance(2);
  }
  // Left alone for a minute: only IDLE seconds after the last tap count.
  host_->advance(60);
  m.clock.flush();
  const std::int32_t afterIdle = stats().pictureSeconds(1);
  EXPECT_GE(afterIdle, 20 + static_cast<int>(PaintClock::IDLE) - 2);
  EXPECT_LE(afterIdle, 20 + static_cast<int>(PaintClock::IDLE) + 2) << "idle minutes are not painting";

  // Paused with a key held: nothing counts.
  m.pauseGame();
  host_->keyPress(engine::Key::Left);
  host_->advance(30);
  host_->keyUp(engine::Key::Left);
  m.resumeGame();
  host_->advance(0.5);
  m.clock.flush();
  EXPECT_LE(stats().pictureSeconds(1), afterIdle + 1) << "paused time is not painting";

  // Holding the board (a pan or a look) counts like painting; the store has it within FLUSH
  // seconds, without a flush.
  const std::int32_t before = stats().pictureSeconds(1);
  holdOnBoard(12);
  EXPECT_GE(stats().pictureSeconds(1), before + 12 - static_cast<int>(PaintClock::FLUSH) - 1);
  EXPECT_EQ(stats().totals().cells, 10) << "ten cells painted";
}

TEST_F(PaintTimeTest, TheClearPanelShowsTheTimeAndANewPaintingStartsAtZeroWhileTheTotalKeepsIt) {
  writePicture(1, solid(2, 1));
  LevelManager& m = open(1);
  tapCell(0, 0);
  holdOnBoard(64);
  tapCell(1, 0);
  host_->advance(1.5);
  ASSERT_TRUE(m.clearPanel->activeSelf());
  engine::GameObject* line = m.clearPanel->findChild("paintTimeTxt");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->activeSelf());
  const std::int32_t s = stats().pictureSeconds(1);
  EXPECT_GE(s, 64);
  EXPECT_EQ(line->getComponent<engine::Label>()->text(), "Time painted " + PlayStats::clock(s));
  EXPECT_EQ(PlayStats::clock(s).substr(0, 2), "1:") << "a minute and some seconds";
  shot("clear_panel_time");
  // Finished, the board counts nothing more.
  host_->advance(20);
  m.clock.flush();
  EXPECT_EQ(stats().pictureSeconds(1), s);

  // Played again: the new painting starts at zero, the total keeps what was painted.
  m.replayGame();
  host_->advance(1);
  EXPECT_EQ(stats().pictureSeconds(1), 0);
  EXPECT_GE(stats().totals().seconds, s);
  EXPECT_EQ(stats().totals().cells, 2);
}

TEST_F(PaintTimeTest, DaysInARowAndTheClockFormat) {
  auto& prefs = engine::prefs(host_->engine());
  PlayStats p(prefs);
  struct Step {
    std::int64_t day;
    int streak, best;
  };
  // A run of three, a gap, a run of two, the same day again, a clock set back.
  for (const Step s : {Step{100, 1, 1}, Step{101, 2, 2}, Step{102, 3, 3}, Step{105, 1, 3}, Step{106, 2, 3}, Step{106, 2, 3},
                       Step{90, 1, 3}}) {
    p.add(7, 1, 1, s.day);
    EXPECT_EQ(prefs.getInt("stats.streak"), s.streak) << s.day;
    EXPECT_EQ(p.totals().bestStreak, s.best) << s.day;
  }
  EXPECT_EQ(p.totals().cells, 7);
  EXPECT_EQ(p.pictureSeconds(7), 7);
  for (auto [secs, text] : {std::pair{0, "0:00"}, std::pair{59, "0:59"}, std::pair{61, "1:01"}, std::pair{3600, "1:00:00"},
                            std::pair{36061, "10:01:01"}})
    EXPECT_EQ(PlayStats::clock(secs), text);
}

}  // namespace
}  // namespace game::testing
