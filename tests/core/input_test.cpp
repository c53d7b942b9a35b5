#include "engine/core/input.h"

#include <gtest/gtest.h>

using engine::InputQueue;
using engine::InputState;
using engine::TouchPhase;

TEST(Input, PressAndReleaseInOneFrameBecomeTwoFrames) {
  InputQueue q;
  InputState s;
  q.pointerDown(0, {10, 20});
  q.pointerUp(0, {10, 20});
  s.beginFrame(q);
  EXPECT_TRUE(s.mouseButtonDown(0));
  EXPECT_FALSE(s.mouseButtonUp(0));
  ASSERT_EQ(s.touchCount(), 1);
  EXPECT_EQ(s.touch(0).phase, TouchPhase::Began);
  s.beginFrame(q);
  EXPECT_TRUE(s.mouseButtonUp(0));
  EXPECT_EQ(s.touchCount(), 1) << "the release frame still counts the finger";
  EXPECT_EQ(s.touch(0).phase, TouchPhase::Ended);
  s.beginFrame(q);
  EXPECT_EQ(s.touchCount(), 0) << "button up and no finger: no touch";
  EXPECT_FALSE(s.mouseButton(0));
}

TEST(Input, FingersDriveThePrimaryPointerAndCountAsTouches) {
  InputQueue q;
  InputState s;
  q.fingerDown(3, {100, 100});
  q.fingerDown(4, {200, 100});
  s.beginFrame(q);
  EXPECT_EQ(s.touchCount(), 2);
  EXPECT_TRUE(s.mouseButtonDown(0));
  EXPECT_EQ(s.mousePosition(), (engine::Vec2{100, 100}));
  q.fingerMove(4, {260, 100});
  s.beginFrame(q);
  EXPECT_EQ(s.touch(1).phase, TouchPhase::Moved);
  EXPECT_EQ(s.touch(0).phase, TouchPhase::Stationary);
  EXPECT_TRUE(s.mouseButton(0));
  q.fingerUp(3, {100, 100});
  q.fingerUp(4, {260, 100});
  s.beginFrame(q);
  EXPECT_TRUE(s.mouseButtonUp(0));
  s.beginFrame(q);
  EXPECT_EQ(s.touchCount(), 0);
}

TEST(Input, SecondaryButtonKeysAndWheelAreEdges) {
  InputQueue q;
  InputState s;
  q.pointerDown(1, {5, 5});
  q.keyDown(engine::Key::Back);
  q.wheel(-1, {5, 5});
  s.beginFrame(q);
  EXPECT_TRUE(s.mouseButton(1));
  EXPECT_EQ(s.touchCount(), 0) << "the secondary button is no finger";
  EXPECT_TRUE(s.keyDown(engine::Key::Back));
  EXPECT_EQ(s.wheelDelta(), -1);
  s.beginFrame(q);
  EXPECT_FALSE(s.keyDown(engine::Key::Back));
  EXPECT_EQ(s.wheelDelta(), 0);
  EXPECT_TRUE(s.mouseButton(1));
}
