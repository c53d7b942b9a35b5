// The log as a desktop expects it: in $XDG_STATE_HOME/tessera, a timestamp on each line, rotated at a
// size with one old file kept, and relative XDG paths ignored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/game_process.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(LogFile, EarlyLinesAreWrittenWhenItOpensEachLineIsStampedAndItRotatesKeepingOneOldFile) {
  apptest::XdgTree dir;
  const fs::path file = dir.root() / "state" / "tessera" / "tessera.log";
  engine::log("before the log opened");
  ASSERT_TRUE(engine::openLogFile(file));
  ASSERT_FALSE(linesOf(file).empty());
  EXPECT_NE(linesOf(file).back().find(" before the log opened"), std::string::npos);
  engine::setLogRotateBytes(4000);
  for (int i = 0; i < 200; ++i) engine::log("line " + std::to_string(i) + " of the rotation test, long enough");
  engine::closeLogFile();
  engine::setLogRotateBytes(1 << 20);

  const auto current = linesOf(file);
  fs::path oldPath = file;
  oldPath += ".1";
  const auto old = linesOf(oldPath);
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(old.empty());
  EXPECT_FALSE(fs::exists(file.string() + ".2"));
  EXPECT_LE(fs::file_size(file), 4100u);
  EXPECT_LE(fs::file_size(oldPath), 4100u);
  // The newest lines are in the current file, the ones just before them in the old one, none lost between.
  EXPECT_NE(current.back().find("line 199 of"), std::string::npos);
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} line (\d+) of the rotation test, long enough)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(old.back(), m, stamped)) << old.back();
  const int lastOld = std::stoi(m[1]);
  ASSERT_TRUE(std::regex_match(current.front(), m, stamped)) << current.front();
  EXPECT_EQ(std::stoi(m[1]), lastOld + 1);
  for (const auto& l : current) EXPECT_TRUE(std::regex_match(l, stamped)) << l;
}

TEST(LogFile, TheGameLogsUnderXdgStateHomeAndIgnoresRelativeXdgPaths) {
  apptest::XdgTree xdg;
  apptest::GameProcess p;
  p.args = {"--headless", "--frames", "1", "--scene", "GALLERY"};
  p.env = xdg.env();
  auto run = apptest::runGame(p);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::regex first(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} tessera .* starting)");
  auto lines = linesOf(xdg.logFile());
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.front(), first)) << lines.front();
  EXPECT_TRUE(fs::exists(xdg.root() / "data" / "tessera" / "prefs.sqlite3"));

  // Relative XDG paths fall back to the folders under $HOME, and nothing appears under the relative name.
  const std::string relative = "tessera-relative-xdg-" + std::to_string(::getpid());
  std::ofstream(xdg.root() / "home-settings.ini") << "ads.load_delay = abc\n";
  fs::create_directories(xdg.root() / ".config" / "tessera");
  fs::rename(xdg.root() / "home-settings.ini", xdg.root() / ".config" / "tessera" / "settings.ini");
  p.env["XDG_CONFIG_HOME"] = relative;
  p.env["XDG_DATA_HOME"] = relative;
  p.env["XDG_STATE_HOME"] = relative;
  run = apptest::runGame(p);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(fs::exists(relative));
  EXPECT_NE(run.output.find((xdg.root() / ".config/tessera/settings.ini").string() + ":1: ads.load_delay"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::exists(xdg.root() / ".local/state/tessera/tessera.log"));
  EXPECT_TRUE(fs::exists(xdg.root() / ".local/share/tessera/prefs.sqlite3"));
}

}  // namespace
