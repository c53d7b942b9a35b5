// The game binary started with a session bus that takes connections and never answers (a frozen
// bus daemon): headless and in a real X window it starts at once, without the bus (night mode
// "auto" then follows GTK's settings), and says so in its log.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/game_process.h"
#include "platform/silent_bus.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

TEST(SilentSessionBus, DoesNotHoldTheStartHeadlessOrInARealWindow) {
  const fs::path dir = fs::path("/tmp") / ("tessera-silent-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  platformtest::SilentBus bus(dir / "bus");
  ASSERT_FALSE(bus.address().empty());
  testsupport::Xvfb x;
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "headless");
    if (window && !x.error().empty()) {
      ADD_FAILURE() << "no X server for the window case: " << x.error();
      continue;
    }
    apptest::XdgTree xdg;
    apptest::GameProcess p{{"--frames", "3", "--scene", "GALLERY"}, xdg.env()};
    if (!window) p.args.push_back("--headless");
    p.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    p.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    p.env["SDL_AUDIODRIVER"] = "dummy";
    // Not a measure of speed: without the guard the start waits 90 s headless and for minutes in
    // a window. Any start that ends well inside this is one that was not held.
    p.killAfter = std::chrono::seconds(40);
    const int before = bus.accepted();
    auto run = apptest::runGame(p);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(bus.accepted(), before) << "the game did try the bus";
    const std::string said = bus.address() + " does not answer within 500 ms; running without it";
    EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
    EXPECT_NE(xdg.readLog().find(said), std::string::npos) << xdg.readLog();
    EXPECT_NE(run.output.find("tessera quitting"), std::string::npos) << run.output;
  }
  fs::remove_all(dir);
}

}  // namespace
