// The real window carries the desktop file's id as its X11 class, so a desktop matches the running
// game to its launcher entry and icon. Runs the game in a private Xvfb and reads WM_CLASS with xprop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/game_process.h"
#include "support/child_process.h"
#include "support/program_run.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

using testsupport::onPath;

std::string desktopEntryValue(const std::string& key) {
  std::ifstream in(fs::path(TESSERA_ASSETS_DIR).parent_path() / "packaging" / "games.tarnwick.tessera.desktop");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

TEST(WindowClass, TheWindowIsTheDesktopFilesApplication) {
  for (const char* tool : {"Xvfb", "xprop"})
    if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
  const std::string id = "games.tarnwick.tessera";
  ASSERT_EQ(desktopEntryValue("StartupWMClass"), id);

  // The shared server keeps running between clients (-noreset): xprop's polls connect and leave,
  // and a server that reset after each could refuse the game's own connection.
  testsupport::Xvfb xvfb;
  ASSERT_EQ(xvfb.error(), "");
  const std::string display = xvfb.display();

  apptest::XdgTree xdg;
  std::ofstream(xdg.root() / "empty.ini").close();
  // The game in a window with SDL_VIDEO_X11_WMCLASS as given (unset: nullptr), and the class its
  // window shows.
  const auto classShown = [&](const char* wmClass) {
    std::vector<std::string> argv{"env", "-u", "SDL_VIDEO_X11_WMCLASS", "-u", "SDL_VIDEODRIVER", "DISPLAY=" + display,
                                  "SDL_AUDIODRIVER=dummy"};
    if (wmClass) argv.push_back(std::string("SDL_VIDEO_X11_WMCLASS=") + wmClass);
    for (const auto& [k, v] : xdg.env()) argv.push_back(k + "=" + v);
    // Under the sanitizers: the display libraries SDL loads for a window leak at exit from modules
    // already unloaded; leaks are checked on the headless runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    argv.push_back("ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0");
    for (const std::string& a : {apptest::gameBinary().string(), std::string("--data-dir"), (xdg.root() / "data").string(),
                                std::string("--settings"), (xdg.root() / "empty.ini").string()})
      argv.push_back(a);
    auto game = testsupport::Child::spawn(argv);
    EXPECT_TRUE(game);
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (game && std::chrono::steady_clock::now() < deadline) {
      auto r = testsupport::runProgram({"xprop", "-display", display, "-name", "Tessera", "WM_CLASS"}, "");
      if (r && r->exitCode == 0 && r->out.find("WM_CLASS") != std::string::npos) {
        seen = r->out;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return seen;  // the game ends here (SIGTERM), its window with it
  };
  // Instance and class both: docks match either.
  EXPECT_EQ(classShown(nullptr), "WM_CLASS(STRING) = \"" + id + "\", \"" + id + "\"\n") << xdg.readLog();
  // A class the player's environment sets (a launcher of their own) is theirs to keep.
  EXPECT_EQ(classShown("a.launcher.of.its.own"), "WM_CLASS(STRING) = \"a.launcher.of.its.own\", \"a.launcher.of.its.own\"\n")
      << xdg.readLog();
}

}  // namespace
