/*
 * Drives the engine through a headless host and checks object lifecycle, scene loads, messages,
 * timed calls, routines, destruction, transforms and saved preferences. Recorder components append
 * tagged lines to the shared `events` vector, and many tests compare it with the exact sequence
 * they expect. The vector outlives each test, so the fixture empties it first, and tests empty it
 * again after their setup to look at one step alone. Tests move time themselves through frame,
 * frames and advance, so delays can be probed just before and just after they fall due.
 */
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/storage_fault.h"
#include "engine/platform/headless_host.h"
#include "engine/io/player_data.h"

using engine::Behaviour;
using engine::Engine;
using engine::GameObject;
using engine::HeadlessHost;
using engine::KeyValueStore;
using engine::Routine;

namespace {

std::vector<std::string> events;

class Recorder : public Behaviour {
 public:
  // Handlers are registered by name, as member functions and as callables, with and without a text
  // argument, so notify, sendMessage and invoke can all reach them.
  explicit Recorder(std::string tag = "r") : tag_(std::move(tag)) {
    handles("ping", &Recorder::ping);
    handles("say", &Recorder::say);
    handles("count", &Recorder::countUp);
    handles("blink", &Recorder::blink);
    // Callables, as a controller hands a name on to one of its parts.
    handles("hand", [this] { events.push_back(tag_ + ":hand"); });
    handles("handSay", [this](const std::string& s) { events.push_back(tag_ + ":hand " + s); });
  }
  void awake() override { events.push_back(tag_ + ":awake"); }
  void onEnable() override { events.push_back(tag_ + ":enable"); }
  void start() override { events.push_back(tag_ + ":start"); }
  // Logs the first call alone, so an expected list does not depend on how many frames ran.
  // `updates` still counts each call, which lets a test see that updates have stopped.
  void update() override {
    if (updates++ == 0) events.push_back(tag_ + ":update");
  }
  void onDisable() override { events.push_back(tag_ + ":disable"); }
  void onDestroy() override { events.push_back(tag_ + ":destroy"); }
  void ping() { events.push_back(tag_ + ":ping"); }
  void say(const std::string& s) { events.push_back(tag_ + ":say " + s); }
  void countUp() { ++count; }
  // A coroutine in two segments: blink0 is logged when the routine is started, blink1 once half a
  // second of engine time has passed.
  Routine blink() {
    events.push_back(tag_ + ":blink0");
    co_await engine::seconds(0.5);
    events.push_back(tag_ + ":blink1");
  }
  int updates = 0;
  int count = 0;

 private:
  std::string tag_;
};

// A behaviour without update(): never visited per frame.
class Still : public Behaviour {};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { events.clear(); }
  // Must stay declared before `e`: members are initialised in order, and the reference is bound to
  // this host's engine.
  HeadlessHost host;
  Engine& e = host.engine();
};

TEST_F(EngineTest, LifecycleRunsAwakeEnableStartThenUpdate) {
  GameObject* o = e.createObject("a");
  o->addComponent<Recorder>("a");
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable"}));
  // Awake and enable have already run inside addComponent; start waits for a frame. The second
  // frame shows that start is not repeated.
  host.frame();
  host.frame();
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:update"}));

  // Added to an inactive object: nothing until it is activated.
  events.clear();
  GameObject* hidden = e.createObject("h");
  // Deactivated before the component is added, so even awake is held back until setActive(true).
  hidden->setActive(false);
  auto* r = hidden->addComponent<Recorder>("h");
  host.frame();
  EXPECT_TRUE(events.empty());
  hidden->setActive(true);
  host.frame();
  EXPECT_EQ(events, (std::vector<std::string>{"h:awake", "h:enable", "h:start", "h:update"}));
  hidden->setActive(false);
  EXPECT_EQ(events.back(), "h:disable");
  int before = r->updates;
  host.frames(3);
  EXPECT_EQ(r->updates, before);
}

TEST_F(EngineTest, SceneLoadKeepsOnlySurvivorsAndDropsTheirSchedules) {
  GameObject* keeper = nullptr;
  Recorder* doomed = nullptr;
  e.registerScene("A", 0, [&](Engine& en) {
    doomed = en.createObject("doomed")->addComponent<Recorder>("d");
    // With no parent of its own, doomed becomes the child's parent, so the later search for
    // "child" also shows that a whole subtree goes with the load.
    GameObject* child = en.createObject("child", doomed->transform().parent() ? nullptr : &doomed->gameObject());
    child->addComponent<Still>();
  });
  e.registerScene("B", 1, [&](Engine& en) { en.createObject("fromB"); });
  // The builder runs inside this call and sets `doomed`, which the lines below dereference; hence
  // an ASSERT.
  ASSERT_TRUE(e.loadSceneNow("A"));
  keeper = e.createObject("keeper");
  keeper->addComponent<Recorder>("k");
  keeper->dontDestroyOnLoad();
  host.frame();
  doomed->invoke("ping", 0.5);
  doomed->startRoutine(doomed->blink());
  // Turns false once the object is gone. After the load the raw `doomed` pointer must not be used,
  // so the check goes through this reference.
  engine::ObjectRef doomedRef(&doomed->gameObject());

  e.loadScene(1);
  EXPECT_NE(e.find("doomed"), nullptr) << "a load happens at the end of the frame";
  host.frame();
  EXPECT_EQ(e.activeScene(), "B");
  EXPECT_EQ(e.find("doomed"), nullptr);
  EXPECT_EQ(e.find("child"), nullptr);
  EXPECT_FALSE(doomedRef);
  EXPECT_EQ(e.find("keeper"), keeper);
  EXPECT_NE(e.find("fromB"), nullptr);
  events.clear();
  // One second passes both the 0.5 s ping and the 0.5 s wait in blink, so either would have logged
  // had it survived. The keeper stays silent too, its single update line having been logged before
  // the clear.
  host.advance(1.0);
  EXPECT_TRUE(events.empty()) << "the delayed call and the routine died with their owner";
}

TEST_F(EngineTest, NotificationsReachOnlyActiveObjectsByName) {
  GameObject* o = e.createObject("target");
  o->addComponent<Recorder>("t");
  events.clear();
  EXPECT_TRUE(engine::notify("target", "say", "hi"));
  EXPECT_FALSE(engine::notify("nobody", "ping"));
  o->setActive(false);
  events.clear();
  EXPECT_FALSE(engine::notify("target", "ping"));
  EXPECT_TRUE(events.empty());
  o->setActive(true);
  // Reactivation logs an enable line of its own; without this clear the exact comparison below
  // would fail.
  events.clear();
  EXPECT_TRUE(engine::notify("target", "ping"));
  EXPECT_EQ(events, (std::vector<std::string>{"t:ping"}));
}

TEST_F(EngineTest, CallableHandlersAnswerMessagesAndDelayedCallsByName) {
  GameObject* o = e.createObject("c");
  auto* r = o->addComponent<Recorder>("c");
  host.frame();
  events.clear();
  EXPECT_TRUE(o->sendMessage("hand"));
  EXPECT_TRUE(o->sendMessage("handSay", "hi"));
  r->invoke("handSay", 0.1);  // no argument: an empty text
  host.frame(0.11);
  EXPECT_EQ(events, (std::vector<std::string>{"c:hand", "c:hand hi", "c:hand "}));
}

TEST_F(EngineTest, UnknownHandlerNamesAreReportedNotRun) {
  std::vector<std::string> reported;
  // The reporter is static and outlives this test, while the lambda refers to a local vector.
  Engine::setUnknownMethodReporter([&](const std::string& w) { reported.push_back(w); });
  GameObject* o = e.createObject("x");
  auto* r = o->addComponent<Recorder>("x");
  EXPECT_FALSE(o->sendMessage("nope"));
  // Reported at the call itself: no frame runs in this test, yet two reports are expected, and
  // nothing is left pending.
  r->invoke("alsoNope", 0.1);
  EXPECT_FALSE(r->isInvoking("alsoNope"));
  // Replaced before the ASSERT, which may return early, so that no later report writes into the
  // dead vector. From here an unknown name counts as a test failure.
  Engine::setUnknownMethodReporter([](const std::string& w) { ADD_FAILURE() << w; });
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("nope"), std::string::npos);
}

TEST_F(EngineTest, DelayedCallsAndRoutineWaitsFollowTheFakeClockInOrder) {
  auto* r = e.createObject("r")->addComponent<Recorder>("r");
  host.frame();
  events.clear();
  r->invoke("say", 0.3);  // no argument: an empty text
  r->invoke("ping", 0.2);
  // Due times from here are ping 0.2, say 0.3 and blink1 0.5. The frames below end at 0.19
  // (nothing), 0.21 (ping), 0.31 (say), 0.46 (nothing) and 0.51 (blink1).
  r->startRoutine(r->blink());
  EXPECT_EQ(events, (std::vector<std::string>{"r:blink0"})) << "the first segment runs at once";
  host.frame(0.19);
  EXPECT_EQ(events.size(), 1u);
  host.frame(0.02);
  EXPECT_EQ(events.back(), "r:ping");
  host.frame(0.1);
  EXPECT_EQ(events.back(), "r:say ");
  host.frame(0.15);
  EXPECT_EQ(events.size(), 3u);
  host.frame(0.05);
  EXPECT_EQ(events.back(), "r:blink1");

  r->invoke("count", 0.1, 0.1);
  // Eleven frames make 0.55 s, so calls fall due at 0.1, 0.2, 0.3, 0.4 and 0.5. Ending half a
  // period before the sixth keeps rounding from changing the count.
  for (int i = 0; i < 11; ++i) host.frame(0.05);
  EXPECT_EQ(r->count, 5);
  r->cancelInvoke("count");
  host.advance(0.5);
  EXPECT_EQ(r->count, 5);
}

TEST_F(EngineTest, RoutinesStopByHandleNameOrDeactivation) {
  auto* r = e.createObject("r")->addComponent<Recorder>("r");
  int ticks = 0;
  // Kept as a named local because a coroutine lambda reaches its captures through the closure
  // object, which must still exist at each resume.
  auto ticker = [&]() -> Routine {
    for (;;) {
      ++ticks;
      co_await engine::nextFrame();
    }
  };
  auto h = r->startRoutine(ticker(), "tick");
  host.frames(3);
  // One tick when the routine starts plus one for each of three frames. Each later start likewise
  // adds exactly one tick before its stop, giving 5 and then 6.
  EXPECT_EQ(ticks, 4);
  r->stopRoutine(h);
  host.frames(3);
  EXPECT_EQ(ticks, 4);

  r->startRoutine(ticker(), "tick");
  r->stopRoutine(std::string("tick"));
  host.frames(2);
  EXPECT_EQ(ticks, 5);

  r->startRoutine(ticker());
  r->gameObject().setActive(false);
  host.frames(2);
  EXPECT_EQ(ticks, 6);

  // A routine that waits on any completable operation.
  struct Op {
    bool finished = false;
    bool done() const { return finished; }
  } op;
  r->gameObject().setActive(true);
  bool resumed = false;
  auto waiter = [&]() -> Routine {
    co_await op;
    resumed = true;
  };
  r->startRoutine(waiter());
  host.frames(2);
  EXPECT_FALSE(resumed);
  // Set after the wait began, so the routine has to notice the change in order to resume on the
  // next frame.
  op.finished = true;
  host.frame();
  EXPECT_TRUE(resumed);
}

TEST_F(EngineTest, DestroyInsideUpdateIsSafeAndDelayedDestroyWaits) {
  struct SelfDestruct : Behaviour {
    // Destroys its owner while that owner's components are being updated; the Recorder beside it
    // must still get its destroy hook.
    void update() override { engine().destroy(&gameObject()); }
  };
  GameObject* o = e.createObject("boom");
  o->addComponent<SelfDestruct>();
  auto* rec = o->addComponent<Recorder>("b");
  (void)rec;
  host.frame();
  host.frame();
  EXPECT_EQ(e.find("boom"), nullptr);
  EXPECT_EQ(events.back(), "b:destroy");

  GameObject* later = e.createObject("later");
  e.destroy(later, 1.0);
  host.advance(0.9);
  EXPECT_NE(e.find("later"), nullptr);
  host.advance(0.2);
  EXPECT_EQ(e.find("later"), nullptr);
}

// What a destroy hook destroys goes in the next removal with hooks of its own, and destroying a
// component, a child or an object among many removes just those, latest made first.
TEST_F(EngineTest, WhatHooksDestroyGoesNextWithItsHooksAndOnlyTheMarkedGo) {
  // Logs its own destruction first, then destroys `other` from inside the hook, while a removal is
  // already under way.
  struct TakesAlong : Recorder {
    using Recorder::Recorder;
    GameObject* other = nullptr;
    void onDestroy() override {
      Recorder::onDestroy();
      engine().destroy(other);
    }
  };
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 50; ++i) crowd.push_back(e.createObject("crowd" + std::to_string(i)));
  GameObject* first = e.createObject("first");
  auto* along = first->addComponent<TakesAlong>("first");
  GameObject* second = e.createObject("second");
  second->addComponent<Recorder>("second");
  GameObject* child = e.createObject("child", crowd[10]);
  child->addComponent<Recorder>("child");
  auto* lone = crowd[20]->addComponent<Recorder>("lone");
  along->other = second;
  host.frame();
  events.clear();
  const std::size_t before = e.objectCount();
  // The calls are made in a different order from the expected hooks, which match the age of the
  // objects: child is newest, then first, then crowd[20], the owner of lone.
  e.destroy(first);
  e.destroy(child);
  e.destroy(lone);
  host.frame();
  // Hooks run the latest made first, so children go before their parents.
  EXPECT_EQ(events, (std::vector<std::string>{"child:disable", "child:destroy", "first:disable", "first:destroy",
                                              "lone:disable", "lone:destroy"}));
  // Two objects went, first and child; lone is a component and does not change the count. The
  // third, second, goes in the next frame.
  EXPECT_EQ(e.objectCount(), before - 2);
  // The id is read while the object still exists, since the pointer may not be dereferenced after
  // the next frame.
  const std::uint64_t secondId = second->id();
  EXPECT_EQ(e.objectById(secondId), second) << "marked by a hook: goes next time";
  EXPECT_TRUE(crowd[10]->transform.children().empty());
  EXPECT_EQ(crowd[20]->getComponent<Recorder>(), nullptr);
  events.clear();
  host.frame();
  EXPECT_EQ(events, (std::vector<std::string>{"second:disable", "second:destroy"}));
  EXPECT_EQ(e.objectById(secondId), nullptr);
  EXPECT_EQ(e.objectCount(), before - 3);
  for (GameObject* o : crowd) EXPECT_EQ(e.objectById(o->id()), o);
}

TEST_F(EngineTest, FindsActiveObjectsOfAType) {
  e.createObject("a")->addComponent<Still>();
  GameObject* b = e.createObject("b");
  b->addComponent<Still>();
  e.createObject("c")->addComponent<Recorder>();
  b->setActive(false);
  EXPECT_EQ(e.findObjectsOfType<Still>().size(), 1u);
  EXPECT_EQ(&e.findObjectOfType<Still>()->gameObject(), e.find("a"));
}

TEST_F(EngineTest, TransformsComposeThroughParents) {
  GameObject* parent = e.createObject("p");
  parent->transform.localPosition = {100, 50, 0};
  parent->transform.localScale = {2, 2, 1};
  GameObject* child = e.createObject("c", parent);
  child->transform.localPosition = {10, -5, 0};
  // Parent position plus scale times local: 100 + 2 * 10 = 120 and 50 + 2 * -5 = 40. setPosition
  // inverts this: (0 - 100) / 2 = -50 and (0 - 50) / 2 = -25.
  EXPECT_EQ(child->transform.position(), (engine::Vec3{120, 40, 0}));
  child->transform.setPosition({0, 0, 0});
  EXPECT_EQ(child->transform.localPosition, (engine::Vec3{-50, -25, 0}));
  EXPECT_EQ(parent->findChild("c"), child);
}

TEST_F(EngineTest, PauseAndFocusReachEveryActiveBehaviour) {
  struct Listener : Behaviour {
    std::vector<std::string>* out;
    explicit Listener(std::vector<std::string>* o) : out(o) {}
    void onApplicationPause(bool p) override { out->push_back(p ? "pause" : "resume"); }
    void onApplicationFocus(bool f) override { out->push_back(f ? "focus" : "blur"); }
  };
  std::vector<std::string> got;
  e.createObject("1")->addComponent<Listener>(&got);
  e.createObject("2")->addComponent<Listener>(&got);
  host.appPause(true);
  host.appFocus(false);
  EXPECT_EQ(got, (std::vector<std::string>{"pause", "pause", "blur", "blur"}));
}

// A write the disk refused is held in memory; when the disk takes writes again by the end of the
// run, a clean quit puts it in the file even though nothing else writes after it.
TEST_F(EngineTest, ACleanQuitGivesHeldWritesALastTry) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at once out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tessera-endrun-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "prefs.db";
  {
    auto store = engine::KeyValueStore::open(file);
    ASSERT_TRUE(store);
    // Taken before ownership moves to the engine; not to be used after setPrefs(e, nullptr).
    KeyValueStore* kv = store.get();
    engine::setPrefs(e, std::move(store));
    {
      // The fault lasts for this inner scope, so the disk accepts writes again by the time endRun
      // is called.
      engine::ScopedStorageFault full(engine::StorageFault::DiskFull);
      EXPECT_FALSE(kv->setInt("gold", 42));
    }
    ASSERT_FALSE(kv->problem().empty()) << "held while the disk refused";
    e.endRun();
    EXPECT_TRUE(kv->problem().empty()) << kv->problem();
    // Drops the engine's store before the file is opened anew, so the 42 read below has to come
    // from disk.
    engine::setPrefs(e, nullptr);
  }
  auto reopened = engine::KeyValueStore::open(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->getInt("gold"), 42);
  reopened.reset();
  fs::remove_all(dir);
}

}  // namespace
