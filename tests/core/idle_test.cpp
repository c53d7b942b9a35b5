// How long a still engine may sleep: what it knows is due, and what keeps it awake.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/platform/headless_host.h"

namespace {

// Offers the three kinds of waiting the idle test needs: a named delayed call, a routine on a
// timer and a routine that wants the next frame.
class Waiter : public engine::Behaviour {
 public:
  Waiter() { handles("ping", &Waiter::ping); }
  void ping() { ++pings; }
  engine::Routine sleepy() {
    co_await engine::seconds(2);
    ++woke;
  }
  engine::Routine eager() {
    co_await engine::nextFrame();
    ++woke;
  }
  int pings = 0, woke = 0;
};

// Infinity means nothing is scheduled, zero means a frame is needed now, and anything between is
// the time to the nearest timed work. The steps build on each other, so each source of work must
// be used up before the next is tried.
TEST(SecondsUntilDue, TheNextTimedWorkOrNowWhenAFrameIsNeeded) {
  engine::HeadlessHost host;
  engine::Engine& e = host.engine();
  auto* w = e.createObject("waiter")->addComponent<Waiter>();
  host.frame();
  EXPECT_TRUE(std::isinf(e.secondsUntilDue())) << "nothing scheduled";

  w->invoke("ping", 1.0);
  EXPECT_NEAR(e.secondsUntilDue(), 1.0, 1e-9);
  w->startRoutine(w->sleepy());
  EXPECT_NEAR(e.secondsUntilDue(), 1.0, 1e-9) << "the earlier of the call and the routine";
  host.advance(1.0);
  EXPECT_EQ(w->pings, 1);
  // The routine began with 2 s and 1 s has gone by. The wider tolerance allows for advance moving
  // in whole frames.
  EXPECT_NEAR(e.secondsUntilDue(), 1.0, 0.02) << "the routine's second left";

  w->startRoutine(w->eager());
  EXPECT_EQ(e.secondsUntilDue(), 0) << "a routine waiting for the next frame";
  host.frame();
  EXPECT_GT(e.secondsUntilDue(), 0);

  host.pointerDown({100, 100});
  EXPECT_EQ(e.secondsUntilDue(), 0) << "queued input";
  host.frame();
  EXPECT_EQ(e.secondsUntilDue(), 0) << "a held pointer: hold-to-paint counts time";
  host.pointerUp({100, 100});
  // The release has to be taken in and its last touch cleared before the engine can rest again.
  host.frames(2);
  EXPECT_GT(e.secondsUntilDue(), 0);

  // A behaviour that waits for start() on a hidden object waits for no frame.
  engine::GameObject* hidden = e.createObject("hidden");
  hidden->setActive(false);
  hidden->addComponent<Waiter>();
  engine::GameObject* shown = e.createObject("shown");
  host.frame();
  EXPECT_GT(e.secondsUntilDue(), 0);
  shown->addComponent<Waiter>();
  EXPECT_EQ(e.secondsUntilDue(), 0) << "a new active behaviour starts next frame";
  host.frame();

  // An animation that asked for the next frame.
  e.requestFrame();
  EXPECT_EQ(e.secondsUntilDue(), 0);
  host.frame();
  EXPECT_GT(e.secondsUntilDue(), 0) << "asked for one frame only";

  int polled = 0;
  bool busy = true;
  // The second function tells whether work is in flight. It is asked on each query, so clearing
  // busy takes effect without a frame.
  e.addFramePoller([&] { ++polled; }, [&] { return busy; });
  EXPECT_EQ(e.secondsUntilDue(), 0) << "a poller with work in flight";
  busy = false;
  EXPECT_GT(e.secondsUntilDue(), 0);
}

}  // namespace
