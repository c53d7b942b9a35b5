#include "engine/ui/scroll_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui_fixture.h"

using engine::Vec2;
using engine::Vec3;
using uitest::screenOf;
using uitest::UiScene;

namespace {

// A list viewport 400 x 600 centred on the UI origin, content range 0..1000.
struct ListScene : UiScene {
  // list holds the viewport and the ScrollView; content is its child and the object that moves, so
  // the viewport stays in place.
  engine::GameObject* list;
  engine::GameObject* content;
  engine::ScrollView* view;

  // clipPanel chooses where the viewport comes from, a clipping panel or a collider of the same
  // 400 x 600. The options let a test set the frame length.
  explicit ListScene(engine::HeadlessHost::Options o = {}, bool clipPanel = true) : UiScene(std::move(o)) {
    list = engine().createObject("List", root);
    if (clipPanel) {
      auto* panel = list->addComponent<engine::Panel>();
      panel->depth = 1;
      panel->clipping = true;
      panel->clipMin = {-200, -300};
      panel->clipMax = {200, 300};
    } else {
      auto* c = list->addComponent<engine::Collider>();
      c->useWidgetRect = false;
      c->size = {400, 600};
    }
    view = list->addComponent<engine::ScrollView>();
    content = engine().createObject("Content", list);
    view->content = content;
    view->minY = 0;
    view->maxY = 1000;
    host.frame();
  }
  float y() const { return content->transform.localPosition.y; }
  // Pointer down at `from`, then moves by `step` per frame, `frames` times; stays held.
  void press(Vec2 from) {
    at = from;
    host.pointerDown(screenOf(at));
    host.frame();
  }
  void move(Vec2 step, int frames) {
    for (int i = 0; i < frames; ++i) {
      at = at + step;
      host.pointerMove(screenOf(at));
      host.frame();
    }
  }
  void release() {
    host.pointerUp(screenOf(at));
    host.frame();
  }
  // The last pointer position, kept between calls so that release() lets go where the drag ended.
  Vec2 at;
};

TEST(ScrollView, ContentFollowsThePointerInsideTheBounds) {
  ListScene s;
  s.view->scrollTo(500);
  s.press({0, 0});
  // Five steps of 20 take 500 to exactly 600, so the distance moved before the drag was recognised
  // is not lost.
  s.move({0, 20}, 5);
  EXPECT_EQ(s.y(), 600);
  EXPECT_TRUE(s.view->isDragging());
  s.move({0, -30}, 5);
  EXPECT_EQ(s.y(), 450);
  s.release();
  EXPECT_FALSE(s.view->isDragging());
}

TEST(ScrollView, ViewportFromAColliderWhenThereIsNoClip) {
  ListScene s({}, false);
  s.press({150, 250});
  s.move({0, 10}, 4);
  EXPECT_EQ(s.y(), 40);
  s.release();
  // The drag may leave some momentum, so the list is given time to rest; otherwise the second half
  // could not tell a glide from a wrong drag.
  s.host.advance(2);
  const float settled = s.y();
  s.press({250, 0});  // right of the viewport
  s.move({0, 10}, 4);
  s.release();
  s.host.advance(1);
  EXPECT_EQ(s.y(), settled);
}

// Past a bound the content follows at half speed; dragging back retraces the same path.
TEST(ScrollView, RubberBandsPastTheBounds) {
  struct Case {
    const char* name;
    float start;
    std::vector<float> moves;  // pointer y steps, 10 units per frame
    float expected;
  };
  // AcrossMax uses 50 units to reach 1000 and the other 50 at half speed, giving 1025.
  // BelowMinThenBackInside goes to -50, needs 100 to get back to 0 and has 50 left at full speed.
  // A version that halved the wrong part of a step would not retrace the path.
  const Case cases[] = {
      {"BelowMin", 0, {-100}, -50},
      {"AcrossMax", 950, {100}, 1025},
      {"BeyondMaxThenBack", 1000, {60, -60}, 1000},
      {"BelowMinThenBackInside", 0, {-100, 150}, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListScene s;
    s.view->scrollTo(c.start);
    s.press({0, 0});
    // The sign of a move gives the direction and its size the number of frames, so values must be
    // multiples of 10.
    for (float m : c.moves) s.move({0, m > 0 ? 10.0f : -10.0f}, static_cast<int>(std::fabs(m) / 10));
    EXPECT_FLOAT_EQ(s.y(), c.expected);
  }
}

TEST(ScrollView, SpringsBackExactlyToTheNearestBound) {
  struct Case {
    float start, drag, bound;
  };
  // Both cases pull 200 past a bound, which leaves the content 100 beyond it: -100 and 1100.
  for (const Case c : {Case{0, -200, 0}, Case{1000, 200, 1000}}) {
    SCOPED_TRACE(c.bound);
    ListScene s;
    s.view->scrollTo(c.start);
    s.press({0, 0});
    s.move({0, c.drag / 10}, 10);
    ASSERT_NE(s.y(), c.bound);
    s.host.frames(20);  // held still: no spring while the finger holds it
    EXPECT_FLOAT_EQ(s.y(), c.start + c.drag / 2);
    s.release();
    s.host.advance(2);
    EXPECT_EQ(s.y(), c.bound);
    // The spring sits on the content, not on the list, and must switch itself off, or it would go
    // on holding the content at the bound.
    auto* sp = s.content->getComponent<engine::SpringPanel>();
    ASSERT_NE(sp, nullptr);
    EXPECT_FALSE(sp->enabled());
  }
}

// Drags at 1200 units per second, then lets go; returns how far the content moved after release.
float flickDistance(double frameSeconds, float startY) {
  ListScene s({.dataDir = {}, .frameSeconds = frameSeconds});
  s.view->scrollTo(startY);
  s.press({0, -200});
  const int frames = static_cast<int>(std::lround(0.25 / frameSeconds));
  s.move({0, static_cast<float>(1200 * frameSeconds)}, frames);
  s.release();
  const float atRelease = s.y();
  s.host.advance(3);
  EXPECT_EQ(s.view->velocity(), 0);
  const float settled = s.y();
  s.host.advance(1);
  EXPECT_EQ(s.y(), settled);
  return settled - atRelease;
}

TEST(ScrollView, MomentumAfterReleaseDecaysAndStops) {
  ListScene s;
  s.view->scrollTo(100);
  s.press({0, -200});
  s.move({0, 20}, 15);  // 1200 units per second
  s.release();
  const float atRelease = s.y();
  EXPECT_GT(s.view->velocity(), 600);
  // Two equal windows of a tenth of a second: the second must cover less ground than the first,
  // but still some.
  s.host.frames(6);
  const float early = s.y() - atRelease;
  s.host.frames(6);
  const float later = s.y() - atRelease - early;
  EXPECT_GT(early, 40);
  EXPECT_GT(later, 0);
  EXPECT_LT(later, early);  // slowing down
  s.host.advance(3);
  EXPECT_EQ(s.view->velocity(), 0);
  EXPECT_LE(s.y(), 1000);
}

TEST(ScrollView, MomentumIsMeasuredOnTheEngineClock) {
  const float at60 = flickDistance(1.0 / 60, 100);
  const float at30 = flickDistance(1.0 / 30, 100);
  EXPECT_GT(at60, 100);
  // If speed faded by a fixed share per frame, the slower rate would glide about twice as far; 15
  // percent leaves room for step size alone.
  EXPECT_NEAR(at30 / at60, 1.0, 0.15);
}

TEST(ScrollView, NoFlingAfterHoldingStillOrATap) {
  ListScene s;
  s.view->scrollTo(500);
  s.press({0, 0});
  s.move({0, 20}, 10);
  // The speed at release must come from recent movement, so half a second without any brings it
  // down to nothing.
  s.host.advance(0.5);  // held still
  s.release();
  const float atRelease = s.y();
  s.host.advance(2);
  EXPECT_NEAR(s.y(), atRelease, 1);

  s.press({0, 0});
  s.move({0, 4}, 1);  // under the drag threshold: a tap
  s.release();
  const float tapped = s.y();
  s.host.advance(1);
  EXPECT_EQ(s.y(), tapped);
}

TEST(ScrollView, MomentumPastTheEndSettlesOnTheBound) {
  ListScene s;
  s.view->scrollTo(800);
  s.press({0, -200});
  s.move({0, 20}, 8);  // ends at 960, still fast
  s.release();
  ASSERT_LT(s.y(), 1000);
  float highest = 0;
  // 180 frames are three seconds, enough to overshoot and come back. The highest point is kept
  // because the final 1000 alone would not show that the end was passed.
  for (int i = 0; i < 180; ++i) {
    s.host.frame();
    highest = std::max(highest, s.y());
  }
  EXPECT_GT(highest, 1000);
  EXPECT_EQ(s.y(), 1000);
}

TEST(ScrollView, WheelScrollsByStepsAndClamps) {
  struct Case {
    float start, steps;
    Vec2 at;
    float expected;
  };
  // One step is 120 units: 500 - 120 = 380. The wheel stops hard at a bound, so 50 goes to 0 and
  // 950 + 240 to 1000 with no rubber band, and it lands within a single frame.
  const Case cases[] = {
      {500, 1, {0, 0}, 380},    // rolled away from the player: content down, earlier rows
      {500, -1, {0, 0}, 620},
      {500, 2, {100, 200}, 260},
      {50, 1, {0, 0}, 0},
      {950, -2, {0, 0}, 1000},
      {500, 1, {0, 400}, 500},  // above the viewport
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.steps << " at " << c.at.y);
    ListScene s;
    s.view->scrollTo(c.start);
    s.host.wheel(c.steps, screenOf(c.at));
    s.host.frame();
    EXPECT_EQ(s.y(), c.expected);
  }
}

// A button in the list: a tap clicks it, a drag scrolls instead.
TEST(ScrollView, DragCancelsTheClickOfAButtonInTheList) {
  struct Case {
    const char* name;
    std::vector<float> steps;  // pointer y per frame
    bool releaseWithLastMove;  // last move and release queued for the same frame
    int clicks;
  };
  // DragDownThenBack ends where it began, so the farthest travel has to count and not the final
  // offset. The wiggle never gets more than 6 from the press and stays a tap.
  const Case cases[] = {
      {"Tap", {}, false, 1},
      {"WiggleUnderThreshold", {3, 3, -2}, false, 1},
      {"Drag", {10, 10, 10, 10}, false, 0},
      {"DragDownThenBack", {-15, -15, 15, 15}, false, 0},
      {"DragSeenOnlyInTheReleaseFrame", {30}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListScene s;
    s.view->scrollTo(300);
    auto row = s.touchable("Row", s.content, {0, -300}, {300, 100});  // row on screen at UI y 0
    s.host.frame();
    s.press({0, 0});
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      s.at = s.at + Vec2(0, c.steps[i]);
      s.host.pointerMove(screenOf(s.at));
      // Leaves the last move queued, so release() adds the pointer up and one frame handles both.
      if (c.releaseWithLastMove && i + 1 == c.steps.size()) break;
      s.host.frame();
    }
    s.release();
    // The row hears its press and release in all cases; a drag takes away just the click.
    EXPECT_EQ(row->presses, 1);
    EXPECT_EQ(row->releases, 1);
    EXPECT_EQ(row->clicks, c.clicks);
  }
}

TEST(ScrollView, PressStopsARunningSpringOnTheContent) {
  ListScene s;
  auto* sp = engine::SpringPanel::begin(*s.content, {0, 800, 0});
  s.host.frames(5);
  ASSERT_TRUE(sp->enabled());
  const float gliding = s.y();
  ASSERT_GT(gliding, 0);
  s.press({0, 0});
  EXPECT_FALSE(sp->enabled());
  const float held = s.y();
  s.move({0, 10}, 5);
  // The drag continues from where the glide was caught, with no jump to the spring's target: 5 *
  // 10 more than held.
  EXPECT_EQ(s.y(), held + 50);
}

TEST(ScrollView, ACollisionOutsideTheListOnTopKeepsItsPress) {
  ListScene s;
  s.view->scrollTo(500);
  auto* dialogObj = s.engine().createObject("Dialog", s.root);
  dialogObj->addComponent<engine::Panel>()->depth = 5;
  // The dialog is not a child of the list and lies above it, so the list must not scroll. The
  // pointer ends 100 up, still within the dialog's half height of 150, and the click counts.
  auto dialog = s.touchable("DialogBack", dialogObj, {0, 0}, {300, 300});
  s.host.frame();
  s.press({0, 0});
  s.move({0, 20}, 5);
  s.release();
  EXPECT_EQ(s.y(), 500);
  EXPECT_EQ(dialog->clicks, 1);
}

TEST(ScrollView, ScrollToClampsAndStopsMomentum) {
  ListScene s;
  s.press({0, -200});
  s.move({0, 20}, 10);
  s.release();
  ASSERT_NE(s.view->velocity(), 0);
  // Far beyond maxY, to show the clamp. Position and speed are checked before another frame runs,
  // so scrollTo() has to act at once.
  s.view->scrollTo(5000);
  EXPECT_EQ(s.y(), 1000);
  EXPECT_EQ(s.view->velocity(), 0);
  s.host.frames(10);
  EXPECT_EQ(s.y(), 1000);
}

// ---------------------------------------------------------------- spring mover

TEST(SpringPanel, GlidesToTheTargetExactlyAndDisables) {
  engine::HeadlessHost host;
  auto* obj = host.engine().createObject("mover");
  obj->transform.localPosition = {10, 20, 0};
  // Fractions make the exact comparison meaningful: a glide that just gets close would not land on
  // these values.
  const Vec3 target{123.25f, -40.5f, 0};
  auto* sp = engine::SpringPanel::begin(*obj, target, 8);
  host.frame();
  host.frame();
  const Vec3 p = obj->transform.localPosition;
  EXPECT_GT(p.x, 10);
  EXPECT_LT(p.x, target.x);
  EXPECT_LT(p.y, 20);
  EXPECT_TRUE(sp->enabled());
  host.advance(3);
  EXPECT_EQ(obj->transform.localPosition, target);
  EXPECT_FALSE(sp->enabled());
  obj->transform.localPosition = {0, 0, 0};  // disabled: stays wherever it is put
  host.frames(5);
  EXPECT_EQ(obj->transform.localPosition, Vec3(0, 0, 0));
  // begin() again reuses the same component.
  EXPECT_EQ(engine::SpringPanel::begin(*obj, {5, 5, 0}), sp);
  host.advance(3);
  EXPECT_EQ(obj->transform.localPosition, Vec3(5, 5, 0));
}

}  // namespace
