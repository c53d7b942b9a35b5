// The share of a frame that spread-out work may take: wall time in a window, a count of pieces on
// a fixed clock; either way it starts afresh each frame.
#include <gtest/gtest.h>

#include "engine/platform/headless_host.h"

namespace {

int piecesInOneFrame(engine::Engine& e, const std::function<void()>& eachPiece = {}) {
  int n = 0;
  for (bool left = true; left && n < 1000; ++n) {
    if (eachPiece) eachPiece();
    left = e.frameWorkLeft();
  }
  return n;
}

TEST(FrameWork, AShareOfWallTimeEndsWhenItsMillisecondsAreSpentAndComesBackEachFrame) {
  engine::HeadlessHost host;
  double now = 100;
  host.engine().setFrameWork({0.004, 0, [&] { return now; }});
  host.frame();
  EXPECT_EQ(piecesInOneFrame(host.engine(), [&] { now += 0.001; }), 4) << "1 ms a piece in a 4 ms share";
  host.frame();
  EXPECT_EQ(piecesInOneFrame(host.engine(), [&] { now += 0.0005; }), 8) << "a new frame, a new share";
}

TEST(FrameWork, AFixedClockCountsPieces) {
  engine::HeadlessHost host;
  host.engine().setFrameWork({0, 25});
  host.frame();
  EXPECT_EQ(piecesInOneFrame(host.engine()), 25);
  EXPECT_FALSE(host.engine().frameWorkLeft());
  host.frame();
  EXPECT_EQ(piecesInOneFrame(host.engine()), 25);
}

}  // namespace
