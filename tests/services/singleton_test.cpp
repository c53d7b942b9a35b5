/*
 * Checks how Singleton finds, creates and retires the instance of a type. Alpha and Beta have no
 * code of their own; two types are needed to show that the state is kept per type. A fresh host
 * stands for a new run of the app, which is how the last test tells an ended run from a new one.
 */
#include "game/services/singleton.h"

#include <gtest/gtest.h>

#include "engine/platform/headless_host.h"

namespace {

class Alpha : public game::Singleton<Alpha> {};
class Beta : public game::Singleton<Beta> {};

class SingletonTest : public ::testing::Test {
 protected:
  engine::HeadlessHost host;
  engine::Engine& e = host.engine();
};

TEST_F(SingletonTest, FirstUseCreatesANamedSurvivor) {
  e.registerScene("one", 0, [](engine::Engine&) {});
  e.registerScene("two", 1, [](engine::Engine&) {});
  e.loadSceneNow("one");
  Alpha* a = Alpha::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject().name, "Alpha");
  EXPECT_EQ(Alpha::Instance(), a);
  e.loadScene("two");
  host.frame();
  EXPECT_EQ(Alpha::Instance(), a);
  EXPECT_EQ(e.find("Alpha"), &a->gameObject());
}

TEST_F(SingletonTest, FindsExistingObjectsAndCreatesNothingForTwo) {
  e.createObject("first")->addComponent<Alpha>();
  e.createObject("second")->addComponent<Alpha>();
  // With two candidates the first one made is returned, and the count below stays at 2.
  Alpha* a = Alpha::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject().name, "first");
  EXPECT_EQ(e.findObjectsOfType<Alpha>().size(), 2u);
  EXPECT_FALSE(a->gameObject().survivesLoad()) << "a found object is not made to survive";
}

TEST_F(SingletonTest, DestroyingAnyOneEndsThatKindOnly) {
  Alpha* a = Alpha::Instance();
  Beta* b = Beta::Instance();
  engine::GameObject* stray = e.createObject("stray");
  stray->addComponent<Alpha>();
  // The stray is not the instance that Alpha::Instance returned, yet its end marks the whole type
  // as quitting.
  e.destroy(stray);
  host.frame();
  EXPECT_EQ(Alpha::Instance(), nullptr);
  EXPECT_TRUE(Alpha::applicationIsQuitting());
  EXPECT_NE(e.find("Alpha"), nullptr) << "the real one lives on, unreachable";
  EXPECT_EQ(Beta::Instance(), b);
  (void)a;
}

TEST(SingletonRun, ANewRunStartsAfresh) {
  {
    engine::HeadlessHost h;
    Alpha::Instance();
  }  // the run ends: its objects are destroyed, as when the app quits
  // Alpha died with the first host, which must not leave the type marked as quitting in this one.
  engine::HeadlessHost h2;
  EXPECT_NE(Alpha::Instance(), nullptr);
}

}  // namespace
