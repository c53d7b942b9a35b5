// The command line as a user meets it: the help explains itself, "--opt=value" and "--" work, and a
// bad command line says why and exits with status 2.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/game_process.h"

namespace {

using apptest::runGame;

TEST(CommandLine, HelpListsOptionsControlsEnvironmentAndExitCodes) {
  apptest::XdgTree xdg;
  auto run = runGame({{"--help"}, xdg.env()});
  EXPECT_EQ(run.exitCode, 0);
  // Each part is looked for on its own, so the help may be reordered freely. The status digits
  // carry spaces on both sides so that digits inside other text do not match.
  for (const char* part :
       {"--data-dir DIR", "--fullscreen", "--scene NAME", "--headless", "--frames N", "--screenshot FILE",
        "--settings FILE", "--set KEY=VALUE", "--record FILE", "--replay FILE", "--seed N", "'--opt=VALUE'",
        "'--' ends", "settings.md", "Controls", "wheel", "Escape", "F11", "1-9, 0", "Environment",
        "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TESSERA_RB_KEY", "LANG", "Exit status", "  0  ", "  1  ",
        "  2  "})
    EXPECT_NE(run.output.find(part), std::string::npos) << part;
}

TEST(CommandLine, ValuesAttachedWithEqualsAndTheEndOfOptionsMarkerWork) {
  apptest::XdgTree xdg;
  const auto shot = xdg.root() / "shot.png";
  // The closing "--" has nothing after it, which must be accepted; the next test shows that an
  // argument after it is refused.
  auto run = runGame({{"--headless", "--frames=2", "--scene=GALLERY", "--screenshot=" + shot.string(), "--"}, xdg.env()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(CommandLine, ABadCommandLineSaysWhyAndExitsWithStatusTwo) {
  apptest::XdgTree xdg;
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--frames=abc"}, "--frames needs a whole number from 1 to 1000000000, not 'abc'"},
      // Past int's end, past the limit, and none at all: each says the range.
      {{"--frames", "99999999999"}, "--frames needs a whole number from 1 to 1000000000, not '99999999999'"},
      {{"--frames", "1000000001"}, "--frames needs a whole number from 1 to 1000000000, not '1000000001'"},
      {{"--frames", "0"}, "--frames needs a whole number from 1 to 1000000000, not '0'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--colour", "red"}, "unknown option '--colour'"},
      {{"--", "--headless"}, "unexpected argument '--headless'"},
      {{"picture.png"}, "unexpected argument 'picture.png'"},
      {{"--set", "novalue"}, "--set needs key=value, not 'novalue'"},
      {{"--seed=x1"}, "--seed needs a whole number, not 'x1'"},
      {{"--record", "a.rec", "--replay", "b.rec"}, "--record and --replay cannot be used together"},
      {{"--headless", "--scene", "NOWHERE"}, "no scene named 'NOWHERE'"},
  };
  for (const auto& [args, message] : cases) {
    auto run = runGame({args, xdg.env()});
    EXPECT_EQ(run.exitCode, 2) << message << "\n" << run.output;
    EXPECT_NE(run.output.find(std::string("tessera: ") + message), std::string::npos) << run.output;
  }
}

TEST(CommandLine, WithoutADisplayAWindowedRunSaysToUseHeadlessAndExitsWithStatusOne) {
  apptest::XdgTree xdg;
  // No display named at all; and one named that does not open. SDL would fall back to a window
  // nobody sees.
  for (const char* display : {"", ":4711"}) {
    SCOPED_TRACE(display);
    // If a window did open, the many frames keep the run going until killAfter ends it; a killed
    // run has exit code -1 and fails the check.
    apptest::GameProcess p{{"--frames", "100000", "--scene", "GALLERY"}, xdg.env()};
    p.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // runGame lets env win over unset, so ":4711" reaches the game although DISPLAY is listed
    // above. For the empty string the variable stays absent.
    if (*display) p.env["DISPLAY"] = display;
    p.killAfter = std::chrono::seconds(30);
    auto run = runGame(p);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("tessera: no display: use --headless"), std::string::npos) << run.output;
    EXPECT_NE(xdg.readLog().find("window: no display"), std::string::npos) << xdg.readLog();
  }
  // Asked for by name (as tests and tools do), the offscreen driver still opens a window.
  apptest::GameProcess p{{"--frames", "3", "--scene", "GALLERY"}, xdg.env()};
  p.env["SDL_VIDEODRIVER"] = "offscreen";
  // An entry in env replaces the inherited value, so that value is copied in first and the leak
  // setting appended. The null test is needed because a std::string cannot be built from a null
  // pointer.
  p.env["ASAN_OPTIONS"] = std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") + ":detect_leaks=0";
  auto run = runGame(p);
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace
