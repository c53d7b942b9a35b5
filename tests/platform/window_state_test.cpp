// The window's place between runs: the file's round trip, a broken file ignored with a line, a
// place moved back onto a smaller display, and a real window that opens where the last run left
// it (its size, so its screen's shape) and keeps the full screen the game asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/sdl_host.h"
#include "engine/platform/window_state.h"
#include "support/child_process.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tessera-window-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    file = dir / "state" / "window.ini";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir, file;
};

TEST_F(WindowStateTest, TheFileKeepsThePlaceAndABrokenOneIsIgnoredWithALine) {
  const engine::WindowState s{120, 80, 1536, 864, true};
  ASSERT_TRUE(engine::saveWindowState(file, s));
  EXPECT_EQ(engine::loadWindowState(file), s);
  for (const char* text : {"x = 1\ny = 2\nw = 300\n", "x = 1\ny = 2\nw = -5\nh = 10\nfullscreen = 0\n", "w = big\n"}) {
    std::ofstream(file) << text;
    engine::LogCapture log;
    EXPECT_FALSE(engine::loadWindowState(file)) << text;
    EXPECT_TRUE(log.contains("is not usable")) << text;
  }
  EXPECT_FALSE(engine::loadWindowState(dir / "absent.ini"));
}

TEST_F(WindowStateTest, APlaceOffTheDisplayComesBackOntoIt) {
  struct Case {
    engine::WindowState saved, want;
  };
  for (const Case& c : {Case{{100, 50, 800, 600, false}, {100, 50, 800, 600, false}},       // fits: kept
                        Case{{3000, 900, 800, 600, false}, {1120, 480, 800, 600, false}},   // off to the right and below
                        Case{{-400, -30, 2500, 1400, true}, {0, 0, 1920, 1080, true}},      // larger than the display
                        Case{{10, 10, 200, 100, false}, {10, 10, 640, 480, false}}}) {     // under the smallest
    EXPECT_EQ(engine::fitWindowState(c.saved, 0, 0, 1920, 1080, 640, 480), c.want);
  }
}

// The first run's window, with no place kept: most of a landscape display in its shape, a 9:16
// window on a portrait one, never under 640 x 480 unless the display itself is smaller.
TEST_F(WindowStateTest, TheFirstWindowTakesMostOfTheDisplayInAShapeThatSuitsIt) {
  struct Case {
    const char* what;
    int usableW, usableH, w, h;
  };
  const Case cases[] = {
      {"a landscape display: 80 % of it", 1920, 1080, 1536, 864},
      {"a 16:10 display", 2560, 1600, 2048, 1280},
      {"a portrait display: 9:16 at 90 % of its height", 1080, 1920, 972, 1728},
      {"a narrow portrait display: 9:16 within its width", 500, 2000, 500, 844},
      {"a small landscape display: at least 640 x 480", 700, 500, 640, 480},
      {"a display under 640 x 480: all of it", 600, 400, 600, 400},
      {"a display of unknown size", 0, 0, 1280, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(engine::firstWindowSize(c.usableW, c.usableH), std::pair(c.w, c.h));
  }
}

// A real window, where the player meets those rules: the private X server's 900 x 1500 screen is
// a portrait one, and no drag of the window's edge makes it smaller than 640 x 480.
TEST_F(WindowStateTest, ARealFirstWindowIsNineBySixteenOnAPortraitScreenAndHasASmallestSize) {
  testsupport::Xvfb x;
  if (!x.error().empty()) GTEST_SKIP() << x.error();
  engine::SdlHost::Options o;
  o.dataDir = dir / "data";
  o.windowStateFile = file;  // none there yet: a first run
  {
    auto host = engine::SdlHost::create(o);
    ASSERT_TRUE(host) << "no window on " << x.display();
    int w = 0, h = 0;
    SDL_GetWindowSize(host->window(), &w, &h);
    EXPECT_EQ(w, 759);
    EXPECT_EQ(h, 1350);
    SDL_SetWindowSize(host->window(), 200, 150);
    SDL_GetWindowSize(host->window(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(WindowStateTest, ARealWindowOpensWhereTheLastRunLeftIt) {
  testsupport::Xvfb x;
  if (!x.error().empty()) GTEST_SKIP() << x.error();
  ASSERT_TRUE(engine::saveWindowState(file, {20, 30, 800, 1000, false}));
  engine::SdlHost::Options o;
  o.dataDir = dir / "data";
  o.windowStateFile = file;
  {
    auto host = engine::SdlHost::create(o);
    ASSERT_TRUE(host) << "no window on " << x.display();
    // 800 x 1000: a portrait screen 1024 units wide.
    EXPECT_EQ(host->engine().screenWidth(), 1024);
    EXPECT_FALSE(host->engine().fullscreen());
    host->engine().requestFullscreen(true);
    host->run(3);
    EXPECT_TRUE(host->engine().fullscreen());
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);  // each host's start takes the video subsystem once
  const auto kept = engine::loadWindowState(file);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->fullscreen);
  EXPECT_EQ(kept->w, 800) << "the windowed size, for when full screen ends";
  EXPECT_EQ(kept->h, 1000);
  {
    engine::LogCapture log;
    auto host = engine::SdlHost::create(o);
    std::string said;
    for (const auto& l : log.lines()) said += l + "; ";
    ASSERT_TRUE(host) << "no second window on " << x.display() << ": " << said;
    EXPECT_TRUE(host->engine().fullscreen()) << "full screen again";
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Under a window manager the frame goes where it was asked, its decorations around the window:
// the place saved is the frame's, so the window opens where it was, launch after launch.
TEST_F(WindowStateTest, UnderAWindowManagerTheWindowStaysWhereItWasLaunchAfterLaunch) {
  testsupport::Xvfb x;
  if (!x.error().empty()) GTEST_SKIP() << x.error();
  auto wm = testsupport::Child::spawn({"openbox", "--sm-disable"});
  if (!wm) GTEST_SKIP() << "no openbox to manage the windows";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the manager takes the screen
  ASSERT_TRUE(engine::saveWindowState(file, {100, 120, 800, 600, false}));
  engine::SdlHost::Options o;
  o.dataDir = dir / "data";
  o.windowStateFile = file;
  for (int launch = 0; launch < 3; ++launch) {
    SCOPED_TRACE(launch);
    {
      auto host = engine::SdlHost::create(o);
      ASSERT_TRUE(host) << "no window on " << x.display();
      for (int i = 0; i < 20; ++i) {
        host->run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const auto kept = engine::loadWindowState(file);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->x, 100);
    EXPECT_EQ(kept->y, 120);
    EXPECT_EQ(kept->w, 800);
    EXPECT_EQ(kept->h, 600);
  }
}

// Without a window manager nobody resizes the window for full screen: the game covers the display
// itself, draws for the window it has, and comes back to its windowed place and size.
TEST_F(WindowStateTest, FullScreenWithoutAWindowManagerCoversTheDisplayAndComesBack) {
  testsupport::Xvfb x;
  if (!x.error().empty()) GTEST_SKIP() << x.error();
  ASSERT_TRUE(engine::saveWindowState(file, {40, 50, 800, 600, false}));
  engine::SdlHost::Options o;
  o.dataDir = dir / "data";
  o.windowStateFile = file;
  auto host = engine::SdlHost::create(o);
  ASSERT_TRUE(host) << "no window on " << x.display();
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  auto size = [&] {
    int w = 0, h = 0;
    SDL_GetWindowSize(host->window(), &w, &h);
    return std::pair{w, h};
  };
  auto drawnFor = [&] {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(host->window()), &w, &h);
    return std::pair{w, h};
  };
  host->engine().requestFullscreen(true);
  for (int i = 0; i < 10; ++i) host->run(1);
  EXPECT_TRUE(host->engine().fullscreen());
  EXPECT_EQ(size(), (std::pair{display.w, display.h})) << "the window covers the display";
  EXPECT_EQ(drawnFor(), size()) << "and the frame is drawn for it";
  const int fullWidth = host->engine().screenWidth();
  EXPECT_EQ(fullWidth, display.w * 1280 / display.h);
  host->engine().requestFullscreen(false);
  for (int i = 0; i < 10; ++i) host->run(1);
  EXPECT_FALSE(host->engine().fullscreen());
  EXPECT_EQ(size(), (std::pair{800, 600})) << "back to its windowed size";
  host.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  const auto kept = engine::loadWindowState(file);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->w, 800);
  EXPECT_EQ(kept->h, 600);
}

}  // namespace
