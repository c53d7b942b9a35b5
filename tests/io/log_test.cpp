#include "engine/core/log.h"

#include <gtest/gtest.h>

TEST(Log, CapturesSeeLinesOnlyWhileTheyLive) {
  engine::LogCapture outer;
  engine::log("before");
  {
    engine::LogCapture inner;
    engine::log("서버로 부터 오류 감지");
    EXPECT_EQ(inner.lines().size(), 1u);
    EXPECT_TRUE(inner.contains("오류"));
  }
  engine::log("after");
  // Counts lines, not occurrences: "before" holds two e's and "after" one, yet the result is 2.
  EXPECT_EQ(outer.count("e"), 2);
  EXPECT_EQ(outer.lines().size(), 3u);
}
