/*
 * Checks that the log of painted cells reads back in paint order after a normal close, a torn
 * write, a kill and a removal, and that timelapseOrder() turns such a log into a full drawing
 * order. The tests write through a FillLog that is gone before FillLog::read() opens the same
 * folder, picture number and board size.
 */
#include "game/state/fill_log.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>

#include "tests/studio/studio_fixture.h"

namespace game::testing {
namespace {

class FillLogTest : public TempDirTest {};

TEST_F(FillLogTest, ReadsCellsInPaintOrderOnceEachWithinTheBoard) {
  {
    FillLog log(dir_, 7, 4, 3);
    // Five appends leave three cells: the second (2, 1) is a repeat, and (9, 0) lies outside a
    // board 4 wide.
    for (Index c : {Index{2, 1}, Index{0, 0}, Index{2, 1}, Index{3, 2}, Index{9, 0}}) log.append(c);
  }
  EXPECT_EQ(FillLog::read(dir_, 7, 4, 3), (std::vector<Index>{{2, 1}, {0, 0}, {3, 2}}));
  // Written for another board size: not used, and a new writer starts it afresh.
  EXPECT_TRUE(FillLog::read(dir_, 7, 5, 3).empty());
  {
    FillLog log(dir_, 7, 5, 3);
    log.append({4, 0});
  }
  EXPECT_EQ(FillLog::read(dir_, 7, 5, 3), (std::vector<Index>{{4, 0}}));
}

TEST_F(FillLogTest, TornLastRecordIsIgnoredAndLaterRecordsStayAligned) {
  {
    FillLog log(dir_, 3, 8, 8);
    log.append({1, 2});
    log.append({3, 4});
  }
  {
    std::ofstream torn(dir_ / FillLog::fileName(3), std::ios::binary | std::ios::app);
    torn.put(5).put(0);  // half of a record: the process died mid-write
  }
  EXPECT_EQ(FillLog::read(dir_, 3, 8, 8), (std::vector<Index>{{1, 2}, {3, 4}}));
  {
    // The new writer has to deal with the two stray bytes, or (6, 7) would start mid-record and
    // read back as another cell.
    FillLog log(dir_, 3, 8, 8);
    log.append({6, 7});
  }
  EXPECT_EQ(FillLog::read(dir_, 3, 8, 8), (std::vector<Index>{{1, 2}, {3, 4}, {6, 7}}));
}

TEST_F(FillLogTest, RecordsSurviveSigkill) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FillLog log(dir_, 11, 50, 50);
    // Cell 57 is (7, 1). The 500 cells are all different, so the reader has no repeats to drop.
    // SIGKILL runs no destructor and flushes no user-space buffer, so each append must have
    // reached the kernel by itself.
    for (int i = 0; i < 500; ++i) log.append({i % 50, i / 50});
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto cells = FillLog::read(dir_, 11, 50, 50);
  ASSERT_EQ(cells.size(), 500u);
  EXPECT_EQ(cells.back(), (Index{499 % 50, 499 / 50}));
}

TEST_F(FillLogTest, RemovedLogReadsEmpty) {
  { FillLog(dir_, 2, 4, 4).append({1, 1}); }
  FillLog::remove(dir_, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / FillLog::fileName(2)));
  EXPECT_TRUE(FillLog::read(dir_, 2, 4, 4).empty());
}

TEST(TimelapseOrder, LoggedCellsFirstThenTheRestInReadingOrder) {
  // 3 x 2 board; (1, 0) is a hole. Reading order: top row (y = 1) left to right, then y = 0.
  ColorGrid g(3, 2);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) g.at(x, y) = x == 1 && y == 0 ? Color{} : Color{1, 0, 0, 1};
  // The hole (1, 0) and the second (2, 0) drop out, leaving (2, 0), (0, 1). The rest follow as (1,
  // 1), (2, 1), then (0, 0).
  const auto order = timelapseOrder(g, {{2, 0}, {1, 0}, {2, 0}, {0, 1}});
  EXPECT_EQ(order, (std::vector<Index>{{2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 0}}));
  EXPECT_EQ(timelapseOrder(g, {}).front(), (Index{0, 1}));
}

}  // namespace
}  // namespace game::testing
