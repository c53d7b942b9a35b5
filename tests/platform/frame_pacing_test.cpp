// The window's frame loop: never more presents than the display refreshes, and a still window
// asleep. First the pacer on a fake clock (simulated frames with a given work and present cost),
// then the real host in a real window under a private Xvfb, counting the process's real presents
// and waits (support/sdl_counters).
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/platform/frame_pacer.h"
#include "engine/platform/sdl_host.h"
#include "engine/ui/widget.h"
#include "support/sdl_counters.h"
#include "support/xvfb.h"

namespace {

struct Loop {
  double refreshHz;
  bool vsync;
  bool presentWaitsForDisplay;  // a vsync'd present that blocks until the next refresh
  double work;                  // seconds of a frame's work before its present
  double present;               // seconds a present takes when it does not wait
  bool presents = true;         // the frame has something new to show
  double phase = 0.0123;        // when the first frame begins, against the display's refreshes
  double oversleep = 0;         // at most this much later than asked does a sleep end (a busy machine)
};

struct Counted {
  int presents = 0;
  int frames = 0;
  bool blocking = false;
};

// One simulated second of a loop that always has an animation running.
Counted simulate(const Loop& l) {
  engine::FramePacer pacer(l.refreshHz, l.vsync);
  const double vblank = 1.0 / (l.refreshHz > 0 ? l.refreshHz : 60.0);
  double t = l.phase;
  Counted c;
  while (t < 1.0) {
    const double start = t;
    t += l.work;
    double took = 0;
    if (l.presents) {
      took = l.present;
      if (l.presentWaitsForDisplay) took = std::max(l.present, std::ceil(t / vblank) * vblank - t);
      t += took;
      if (t < 1.0) ++c.presents;
    }
    ++c.frames;
    const double next = pacer.frameDone(start, l.presents, took, t);
    // A busy machine wakes the loop late, by a varying amount.
    const double late = l.oversleep * static_cast<double>((c.frames * 7919) % 101) / 100.0;
    t = std::max(t, next + late);
  }
  c.blocking = pacer.presentBlocks();
  return c;
}

TEST(FramePacer, PresentsNoMoreOftenThanTheDisplayRefreshes) {
  struct Case {
    const char* what;
    Loop loop;
    int atMost, atLeast;
    bool blocking;
  };
  const Case cases[] = {
      {"no vsync, light frames", {60, false, false, 0.001, 0.0003}, 61, 58, false},
      {"refresh unknown: 60 Hz", {0, false, false, 0.001, 0.0003}, 61, 58, false},
      {"vsync asked but the present returns at once", {60, true, false, 0.0005, 0.0002}, 61, 58, false},
      {"a 144 Hz display", {144, false, false, 0.001, 0.0003}, 145, 140, false},
      {"a present that waits for the display", {60, true, true, 0.004, 0.0002, true, 0.0001}, 61, 58, true},
      {"a waiting present met just before the refresh", {60, true, true, 0.004, 0.0002, true, 0.0123}, 61, 58, false},
      {"a heavy frame sets its own pace", {60, false, false, 0.030, 0.001}, 33, 30, false},
      {"sleeps that end up to 12 ms late", {60, true, false, 0.001, 0.0003, true, 0.0123, 0.012}, 61, 45, false},
      {"sleeps that end up to 40 ms late", {60, true, false, 0.001, 0.0003, true, 0.0123, 0.040}, 61, 20, false},
      {"a slow present, off the display's beat (a busy X server)", {60, true, false, 0.001, 0.006, true, 0.0123, 0.003}, 61, 50, false},
  };
  for (const Case& c : cases) {
    const Counted got = simulate(c.loop);
    EXPECT_LE(got.presents, c.atMost) << c.what;
    EXPECT_GE(got.presents, c.atLeast) << c.what << ": paced too slowly";
    EXPECT_EQ(got.blocking, c.blocking) << c.what;
  }
}

TEST(FramePacer, FramesThatPresentNothingArePacedToo) {
  Loop l{60, true, false, 0.0002, 0};
  l.presents = false;
  const Counted got = simulate(l);
  EXPECT_EQ(got.presents, 0);
  EXPECT_LE(got.frames, 61) << "an animation with nothing new to show still runs at the refresh, not flat out";
}

TEST(FramePacer, APresentThatStopsWaitingIsPacedByTimeAgain) {
  engine::FramePacer pacer(60, true);
  double t = 0;
  for (int i = 0; i < 30; ++i) {  // presents that wait out the refresh
    const double start = t;
    t += 0.002;
    const double took = 1.0 / 60 - 0.002;
    t += took;
    t = std::max(t, pacer.frameDone(start, true, took, t));
  }
  ASSERT_TRUE(pacer.presentBlocks());
  for (int i = 0; i < 30; ++i) {  // the window went where presents return at once
    const double start = t;
    t += 0.0005;
    t = std::max(t, pacer.frameDone(start, true, 0.0001, t));
  }
  EXPECT_FALSE(pacer.presentBlocks());
  const double start = t;
  EXPECT_NEAR(pacer.frameDone(start, true, 0.0001, start + 0.0002) - start, 1.0 / 60, 1e-9);
}

// ---------------------------------------------------------------- the real window

// Moves its object a pixel every frame: an animation that never ends.
class Drift : public engine::Behaviour {
 public:
  void update() override {
    engine::Vec3 p = transform().localPosition;
    p.x = p.x > 200 ? -200 : p.x + 1;
    transform().localPosition = p;
  }
};

class WindowLoop : public ::testing::Test {
 protected:
  testsupport::Xvfb x;
  std::filesystem::path dir;
  std::unique_ptr<engine::SdlHost> host;
  engine::GameObject* square = nullptr;

  void SetUp() override {
    if (!x.error().empty()) GTEST_SKIP() << x.error();
    char tmpl[] = "/tmp/tessera-pacing-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    engine::SdlHost::Options o;
    o.dataDir = dir;
    host = engine::SdlHost::create(o);
    ASSERT_TRUE(host) << "no window on " << x.display();
    engine::Engine& e = host->engine();
    engine::GameObject* cam = e.createObject("camera");
    cam->addComponent<engine::Camera>()->clearColor = engine::Color{0.2f, 0.3f, 0.4f, 1};
    square = e.createObject("square", cam);
    auto* s = square->addComponent<engine::Sprite>();
    s->setSpriteName("white");
    s->setSize(200, 200);
  }
  void TearDown() override {
    host.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  static double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  struct Second {
    long presents, wakeUps;
    double waited, cpu, wall;
  };
  // The host's own loop runs; after `settle` seconds, one second of it is counted.
  Second countOneSecond(double settle) {
    Second got{};
    std::thread clock([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(settle));
      const long p0 = testsupport::realPresents(), k0 = testsupport::waits();
      const double w0 = testsupport::secondsWaited(), c0 = cpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(1));
      got.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      got.presents = testsupport::realPresents() - p0;
      got.wakeUps = testsupport::waits() - k0;
      got.waited = testsupport::secondsWaited() - w0;
      got.cpu = cpuSeconds() - c0;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    host->run(0);
    clock.join();
    return got;
  }
};

TEST_F(WindowLoop, AStillWindowPresentsNothingAndSleeps) {
  const Second s = countOneSecond(0.5);
  EXPECT_EQ(s.presents, 0) << "nothing changed, yet the window presented";
  EXPECT_GE(s.waited, 0.8 * s.wall) << "a still window should sleep in SDL_WaitEventTimeout";
  EXPECT_LT(s.cpu, 0.3 * s.wall) << "a still window kept the processor busy";
  // Asleep until input or timed work (none here): a frame paced at the refresh waits too, but
  // wakes sixty times a second.
  EXPECT_LE(s.wakeUps, 10) << "a still window woke " << s.wakeUps << " times in " << s.wall << " s";
}

// Work spread over frames (the title's first build) takes a share of wall time in each frame of
// a window, so a fast machine builds in few frames; a fixed clock (a replay) counts pieces.
TEST_F(WindowLoop, FrameWorkTakesAShareOfWallTimeInAWindow) {
  struct Builder : engine::Behaviour {
    int most = 0, frames = 0;
    void update() override {
      int pieces = 0;
      while (engine::Engine::current().frameWorkLeft() && pieces < 10'000'000) ++pieces;
      most = std::max(most, pieces);
      ++frames;
      engine::Engine::current().requestFrame();
    }
  };
  auto* b = square->addComponent<Builder>();
  host->run(30);
  ASSERT_EQ(b->frames, 30);
  EXPECT_GT(b->most, 1000) << "a frame's share ended after " << b->most << " pieces, as counted pieces do";
  EXPECT_LT(b->most, 10'000'000) << "the share never ended";
}

TEST_F(WindowLoop, AnAnimationPresentsAtTheRefreshNotFlatOut) {
  square->addComponent<Drift>();
  const Second s = countOneSecond(0.3);
  // The counting thread's second may run a little long; one present more is the count's edge.
  EXPECT_LE(s.presents, static_cast<long>(std::ceil(60 * s.wall)) + 1)
      << "more presents than a 60 Hz display shows, in " << s.wall << " s";
  EXPECT_GE(s.presents, 10) << "the animation was hardly shown";
  // A loop that never sleeps waits not at all; a busy machine leaves a paced one less than usual.
  EXPECT_GT(s.waited, 0.02 * s.wall) << "the loop never waited between frames (" << s.presents << " presents)";
}

}  // namespace
