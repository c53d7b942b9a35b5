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

// Two quick clicks whose events all arrive in one frame (a slow frame, a fast hand): each press
// and each release is read at its own position, one edge a frame.
TEST(Input, TwoClicksInOneFrameAreEachReadWhereTheyHappened) {
  const engine::Vec2 a{10, 20}, b{300, 400};
  for (int button : {0, 1}) {
    SCOPED_TRACE(button);
    InputQueue q;
    InputState s;
    q.pointerMove(a);
    q.pointerDown(button, a);
    q.pointerUp(button, a);
    q.pointerMove(b);
    q.pointerDown(button, b);
    q.pointerUp(button, b);
    struct Frame {
      bool down, up;
      engine::Vec2 at;
    };
    for (const Frame& f : {Frame{true, false, a}, Frame{false, true, a}, Frame{true, false, b}, Frame{false, true, b}}) {
      s.beginFrame(q);
      EXPECT_EQ(s.mouseButtonDown(button), f.down);
      EXPECT_EQ(s.mouseButtonUp(button), f.up);
      EXPECT_EQ(s.mousePosition(), f.at);
      if (button == 0) {
        ASSERT_EQ(s.touchCount(), 1);
        EXPECT_EQ(s.touch(0).position, f.at);
        EXPECT_EQ(s.touch(0).phase, f.down ? TouchPhase::Began : TouchPhase::Ended);
      }
    }
    EXPECT_TRUE(q.empty());
    // A press then a drag in one frame: the press is where it began, the drag follows.
    q.pointerDown(button, a);
    q.pointerMove({50, 60});
    q.pointerMove(b);
    s.beginFrame(q);
    EXPECT_TRUE(s.mouseButtonDown(button));
    EXPECT_EQ(s.mousePosition(), a);
    s.beginFrame(q);
    EXPECT_TRUE(s.mouseButton(button));
    EXPECT_EQ(s.mousePosition(), b);
    q.pointerUp(button, b);
    s.beginFrame(q);
  }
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

// A held key acts at once, repeats on the game clock after the delay, and stops at its release;
// a release queued in the press's frame still leaves it held for that frame.
TEST(Input, HeldKeysRepeatOnTheClockAndAQuickReleaseStillHoldsOneFrame) {
  InputQueue q;
  InputState s;
  double t = 0;
  auto frame = [&] {
    t += 1.0 / 60;
    s.beginFrame(q, t);
  };
  q.keyPress(engine::Key::Right, true);
  frame();
  EXPECT_TRUE(s.keyDown(engine::Key::Right));
  EXPECT_TRUE(s.shiftDown());
  EXPECT_TRUE(s.keyHeld(engine::Key::Right));
  EXPECT_TRUE(s.wantsFrames()) << "a repeating key keeps the frames coming";
  int downs = 0;
  for (int i = 0; i < 60; ++i) {  // one second held
    frame();
    downs += s.keyDown(engine::Key::Right) ? 1 : 0;
  }
  // Repeats from REPEAT_DELAY on, every REPEAT_EVERY: (1 - 0.35) / 0.07, give or take a frame.
  EXPECT_GE(downs, 8);
  EXPECT_LE(downs, 11);
  q.keyUp(engine::Key::Right);
  frame();
  EXPECT_FALSE(s.keyHeld(engine::Key::Right));
  for (int i = 0; i < 60; ++i) {
    frame();
    EXPECT_FALSE(s.keyDown(engine::Key::Right));
  }
  EXPECT_FALSE(s.wantsFrames());

  q.keyPress(engine::Key::Return);
  q.keyUp(engine::Key::Return);
  frame();
  EXPECT_TRUE(s.keyDown(engine::Key::Return));
  EXPECT_TRUE(s.keyHeld(engine::Key::Return));
  frame();
  EXPECT_FALSE(s.keyHeld(engine::Key::Return));
  // A key that does not repeat acts once however long it is held.
  q.keyPress(engine::Key::Return);
  frame();
  for (int i = 0; i < 60; ++i) {
    frame();
    EXPECT_FALSE(s.keyDown(engine::Key::Return));
  }
}

TEST(Input, TypedTextAndErasesKeepTheirOrderOverFrames) {
  InputQueue q;
  InputState in;
  q.text("ca");
  q.text("t");
  q.keyDown(engine::Key::Erase);  // after the text: the next frame
  q.text("p");                    // after the erase: the frame after
  q.text("");                     // nothing typed, nothing queued
  in.beginFrame(q);
  EXPECT_EQ(in.typedText(), "cat");
  EXPECT_FALSE(in.keyDown(engine::Key::Erase));
  in.beginFrame(q);
  EXPECT_EQ(in.typedText(), "");
  EXPECT_TRUE(in.keyDown(engine::Key::Erase));
  in.beginFrame(q);
  EXPECT_EQ(in.typedText(), "p");
  EXPECT_FALSE(in.keyDown(engine::Key::Erase));
  EXPECT_TRUE(q.empty());
}

// Key and text events that would hide one another in one frame wait for the next, so each is
// seen: a second tap of a key, an erase after typed text (or text after an erase), a release in
// the frame of its press.
TEST(Input, KeyAndTextEventsThatCollideInAFrameWaitForTheNext) {
  using engine::Key;
  struct Case {
    const char* name;
    void (*queue)(InputQueue&);
    bool (*first)(const InputState&);
    bool (*second)(const InputState&);
  };
  const Case cases[] = {
      {"a second tap", [](InputQueue& q) { q.keyDown(Key::Space); q.keyDown(Key::Space); },
       [](const InputState& s) { return s.keyDown(Key::Space); },
       [](const InputState& s) { return s.keyDown(Key::Space); }},
      {"an erase after text", [](InputQueue& q) { q.text("ab"); q.keyDown(Key::Erase); },
       [](const InputState& s) { return s.typedText() == "ab" && !s.keyDown(Key::Erase); },
       [](const InputState& s) { return s.typedText().empty() && s.keyDown(Key::Erase); }},
      {"text after an erase", [](InputQueue& q) { q.keyDown(Key::Erase); q.text("c"); },
       [](const InputState& s) { return s.keyDown(Key::Erase) && s.typedText().empty(); },
       [](const InputState& s) { return s.typedText() == "c" && !s.keyDown(Key::Erase); }},
      {"a release in the frame of its press", [](InputQueue& q) { q.keyPress(Key::Space); q.keyUp(Key::Space); },
       [](const InputState& s) { return s.keyDown(Key::Space) && s.keyHeld(Key::Space); },
       [](const InputState& s) { return !s.keyHeld(Key::Space); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputQueue q;
    InputState s;
    c.queue(q);
    s.beginFrame(q);
    EXPECT_TRUE(c.first(s)) << "the first frame";
    s.beginFrame(q);
    EXPECT_TRUE(c.second(s)) << "the second frame";
  }
}
