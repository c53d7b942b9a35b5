#include "engine/ui/tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/widget.h"

using engine::GameObject;
using engine::HeadlessHost;
using engine::Vec3;

namespace {

// One kind of tween, seen through a single float it drives.
struct Kind {
  const char* name;
  // Puts the driven component on the object and sets it to from, which must happen before begin()
  // reads the starting value.
  std::function<void(GameObject&)> prepare;
  std::function<engine::Tween*(GameObject&, float duration, float to)> begin;
  // Reads back from the component itself, so the test sees what the tween wrote and not its own
  // idea of progress.
  std::function<float(GameObject&)> value;
  float from, to;  // chosen so that from + (to - from) * 1 is not bit-exactly `to`
};

// TweenAlpha appears twice because it can drive a widget or a panel. All kinds run from 0.7 down
// to 0.1, which the halfway checks depend on.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> k = {
      {"Position",
       [](GameObject& o) { o.transform.localPosition = {0.1f, 0.7f, 0}; },
       [](GameObject& o, float d, float to) { return engine::TweenPosition::begin(o, d, {0.1f, to, 0}); },
       [](GameObject& o) { return o.transform.localPosition.y; }, 0.7f, 0.1f},
      {"AlphaOfWidget",
       [](GameObject& o) { o.addComponent<engine::Sprite>()->setAlpha(0.7f); },
       [](GameObject& o, float d, float to) { return engine::TweenAlpha::begin(o, d, to); },
       [](GameObject& o) { return o.getComponent<engine::Widget>()->alpha(); }, 0.7f, 0.1f},
      {"AlphaOfPanel",
       [](GameObject& o) { o.addComponent<engine::Panel>()->alpha = 0.7f; },
       [](GameObject& o, float d, float to) { return engine::TweenAlpha::begin(o, d, to); },
       [](GameObject& o) { return o.getComponent<engine::Panel>()->alpha; }, 0.7f, 0.1f},
      {"CameraSize",
       [](GameObject& o) { o.addComponent<engine::Camera>()->orthographicSize = 0.7f; },
       [](GameObject& o, float d, float to) { return engine::TweenCameraSize::begin(o, d, to); },
       [](GameObject& o) { return o.getComponent<engine::Camera>()->orthographicSize; }, 0.7f, 0.1f},
  };
  return k;
}

TEST(Tween, EndsExactlyOnTheTargetAndFinishesOnce) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    HeadlessHost host;
    GameObject* o = host.engine().createObject("o");
    k.prepare(*o);
    // volatile makes the program do this sum at run time instead of having it worked out in
    // advance. If from + (to - from) happened to equal to, the test would pass without proving
    // anything, so the assert guards the table.
    volatile float from = k.from, to = k.to;
    ASSERT_NE(from + (to - from) * 1.0f, to);  // the case a naive lerp would miss
    int finished = 0;
    engine::Tween* t = k.begin(*o, 0.5f, k.to);
    t->onFinished = [&] { ++finished; };
    host.advance(0.25);
    // The values fall, so halfway must be strictly below from and above to.
    EXPECT_LT(k.value(*o), k.from);
    EXPECT_GT(k.value(*o), k.to);
    EXPECT_TRUE(t->running());
    EXPECT_EQ(finished, 0);
    host.advance(0.25);
    EXPECT_EQ(k.value(*o), k.to);
    EXPECT_FALSE(t->running());
    EXPECT_EQ(finished, 1);
    // Another second checks that a finished tween neither moves the value nor calls back again.
    host.advance(1);
    EXPECT_EQ(k.value(*o), k.to);
    EXPECT_EQ(finished, 1);
  }
}

TEST(Tween, DurationZeroLandsOnTheNextUpdate) {
  HeadlessHost host;
  GameObject* o = host.engine().createObject("o");
  int finished = 0;
  auto* t = engine::TweenPosition::begin(*o, 0, {3, 4, 0});
  t->onFinished = [&] { ++finished; };  // set after begin: still runs
  // begin() itself moves nothing, even with no duration; that leaves time to set the callback
  // before the first update.
  EXPECT_EQ(o->transform.localPosition, Vec3(0, 0, 0));
  host.frame();
  EXPECT_EQ(o->transform.localPosition, Vec3(3, 4, 0));
  EXPECT_EQ(finished, 1);
  host.frames(3);
  EXPECT_EQ(finished, 1);
}

TEST(Tween, PositionEasesOutAndAlphaIsLinear) {
  HeadlessHost host;
  GameObject* o = host.engine().createObject("o");
  auto* w = o->addComponent<engine::Sprite>();
  w->setAlpha(0);
  // Two kinds run on one object side by side, neither replacing the other.
  engine::TweenPosition::begin(*o, 1, {100, 0, 0});
  engine::TweenAlpha::begin(*o, 1, 1);
  host.advance(0.5);
  // A linear move would be at 50 here, so 80 tells the two curves apart while leaving room for
  // frame timing.
  EXPECT_GT(o->transform.localPosition.x, 80);  // 1 - 0.5^3 = 87.5%
  EXPECT_NEAR(w->alpha(), 0.5f, 0.02f);
}

TEST(Tween, ReplacedTweenStopsAndTheNewOneStartsWhereItWas) {
  HeadlessHost host;
  GameObject* o = host.engine().createObject("o");
  int firstDone = 0;
  auto* first = engine::TweenPosition::begin(*o, 1, {100, 0, 0});
  first->onFinished = [&] { ++firstDone; };
  host.advance(0.5);
  const Vec3 midway = o->transform.localPosition;
  ASSERT_GT(midway.x, 0);
  auto* second = engine::TweenPosition::begin(*o, 1, {0, 200, 0});  // no callback of its own
  EXPECT_EQ(second, first);  // one tween of a kind per object
  // The start is the position reached, about 87 on x, and not the first tween's own start at 0.
  EXPECT_EQ(second->from, midway);
  host.frame();
  const Vec3 p = o->transform.localPosition;
  EXPECT_LT(p.x, midway.x);  // heading to the new target from where the old one stopped
  // One frame of a one-second ease-out covers about 5 percent, some 4 units of 87. A fall of 10 or
  // more would mean a jump and not a glide.
  EXPECT_GT(p.x, midway.x - 10);
  EXPECT_GT(p.y, 0);
  host.advance(1);
  EXPECT_EQ(o->transform.localPosition, Vec3(0, 200, 0));
  EXPECT_FALSE(second->running());
  EXPECT_EQ(firstDone, 0);  // the replaced tween's callback went with it
}

TEST(Tween, KillStopsInPlaceWithoutFinishing) {
  HeadlessHost host;
  GameObject* cam = host.engine().createObject("cam");
  cam->addComponent<engine::Camera>();
  int finished = 0;
  auto* t = engine::TweenCameraSize::begin(*cam, 1, 0.25f);
  t->onFinished = [&] { ++finished; };
  host.advance(0.3);
  // stop() finds the tween through its object, while kill() below is called on the tween itself;
  // both must freeze the value where it is.
  engine::TweenCameraSize::stop(*cam);
  const float size = cam->getComponent<engine::Camera>()->orthographicSize;
  // Below the starting size of 1, so the tween had really begun before it was stopped.
  ASSERT_LT(size, 1);
  host.advance(1);
  EXPECT_EQ(cam->getComponent<engine::Camera>()->orthographicSize, size);
  EXPECT_FALSE(t->running());
  EXPECT_EQ(finished, 0);

  GameObject* o = host.engine().createObject("o");
  auto* p = engine::TweenPosition::begin(*o, 1, {50, 0, 0});
  host.advance(0.2);
  p->kill();
  const Vec3 at = o->transform.localPosition;
  host.advance(1);
  EXPECT_EQ(o->transform.localPosition, at);
}

TEST(Tween, DiesWithItsObject) {
  HeadlessHost host;
  GameObject* o = host.engine().createObject("o");
  int finished = 0;
  engine::TweenPosition::begin(*o, 0.5f, {10, 0, 0})->onFinished = [&] { ++finished; };
  host.advance(0.1);
  // Taken while the object lives; it turns false once the object is gone, which a plain pointer
  // could not show.
  engine::ObjectRef ref = o;
  host.engine().destroy(o);
  host.advance(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(finished, 0);
}

TEST(Tween, OnFinishedMayStartTheNextTweenOnTheSameObject) {
  HeadlessHost host;
  GameObject* o = host.engine().createObject("o");
  int legs = 0;
  engine::TweenPosition::begin(*o, 0.2f, {10, 0, 0})->onFinished = [&] {
    ++legs;
    // This begin() runs inside the first tween's callback and takes over the same tween. The new
    // target and callback must survive once the outer callback returns, or legs would stay at 1.
    engine::TweenPosition::begin(*o, 0.2f, {10, 10, 0})->onFinished = [&] { ++legs; };
  };
  host.advance(1);
  EXPECT_EQ(legs, 2);
  EXPECT_EQ(o->transform.localPosition, Vec3(10, 10, 0));
}

TEST(Tween, NothingToDriveLogsAndChangesNothing) {
  HeadlessHost host;
  GameObject* o = host.engine().createObject("bare");
  // Has to exist before the two begin() calls, since the messages are expected from them.
  engine::LogCapture logs;
  auto* a = engine::TweenAlpha::begin(*o, 0.1f, 0);
  auto* c = engine::TweenCameraSize::begin(*o, 0.1f, 2);
  EXPECT_TRUE(logs.contains("TweenAlpha: no widget or panel on \"bare\""));
  EXPECT_TRUE(logs.contains("TweenCameraSize: no camera on \"bare\""));
  host.advance(0.5);
  // begin() still returns a tween when there is nothing to drive, so callers need no null check
  // here, but it does not keep running.
  EXPECT_FALSE(a->running());
  EXPECT_FALSE(c->running());
  // With neither widget nor panel the alpha reads as 1, fully visible.
  EXPECT_EQ(engine::TweenAlpha::current(*o), 1);
}

}  // namespace

namespace {

// A still window sleeps between frames; a running tween keeps it awake to the end, even one that
// moves nothing drawn, so its callback comes on time.
TEST(Tween, KeepsTheEngineAwakeWhileItRuns) {
  HeadlessHost host;
  GameObject* o = host.engine().createObject("mover");
  bool done = false;
  auto* t = engine::TweenPosition::begin(*o, 0.5f, {100, 0, 0});
  t->onFinished = [&] { done = true; };
  host.frame();
  // Zero means the next frame is wanted now. The object has nothing to draw, so the running tween
  // is the one thing asking for it.
  EXPECT_EQ(host.engine().secondsUntilDue(), 0);
  host.advance(0.6);
  EXPECT_TRUE(done);
  // One frame after the end, so that the engine's answer is no longer that of the tween's last
  // update.
  host.frame();
  EXPECT_GT(host.engine().secondsUntilDue(), 0) << "finished: nothing asks for frames";
}

}  // namespace
