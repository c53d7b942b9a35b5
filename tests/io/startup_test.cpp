// The game binary at start-up, as the player launches it: one instance per data folder, and a
// damaged bundled file ends the start with its name instead of an abort.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/io/data_folder.h"
#include "support/child_process.h"
#include "support/scoped_env.h"

#ifdef TESSERA_BINARY

namespace fs = std::filesystem;

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("tessera-startup-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
    // The game's log goes to its state folder; the child runs inherit this one.
    env_.set("XDG_STATE_HOME", (base_ / "state").string());
    env_.unset("TESSERA_ASSETS");
  }
  void TearDown() override {
    fs::remove_all(base_);
  }
  fs::path logFile() const { return base_ / "state" / "tessera" / "tessera.log"; }
  int run(const fs::path& data) {
    auto r = testsupport::runProgram({TESSERA_BINARY, "--headless", "--frames", "3", "--scene", "MAIN", "--data-dir",
                                      data.string()},
                                     "");
    return r ? r->exitCode : -1;
  }
  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path base_;
  testsupport::ScopedEnv env_;
};

}  // namespace

TEST_F(StartupTest, ASecondInstanceOnTheSameDataFolderIsToldAndStops) {
  const fs::path data = base_ / "data";
  fs::create_directories(data);
  {
    std::string why;
    auto held = engine::DataFolderLock::acquire(data, why);  // this test stands in for a running game
    ASSERT_TRUE(held);
    EXPECT_EQ(run(data), 3);
    EXPECT_NE(readFile(logFile()).find("not starting: the game is already running with the data folder"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(data / "prefs.sqlite3"));  // it touched nothing
  }
  EXPECT_EQ(run(data), 0);
  EXPECT_TRUE(fs::exists(data / "prefs.sqlite3"));
}

TEST_F(StartupTest, ADamagedAtlasEndsTheStartWithItsNameAndFault) {
  const fs::path assets = base_ / "assets";
  fs::create_directories(assets);
  fs::copy(fs::path(TESSERA_ASSETS_DIR) / "ui", assets / "ui", fs::copy_options::recursive);
  fs::create_directory_symlink(fs::path(TESSERA_ASSETS_DIR) / "LEVEL", assets / "LEVEL");
  std::string index = readFile(assets / "ui" / "atlas.json");
  const auto at = index.find("\"w\":");
  ASSERT_NE(at, std::string::npos);
  index.replace(at, 4, "\"w\": \"wide\", \"was\":");
  std::ofstream(assets / "ui" / "atlas.json", std::ios::trunc) << index;
  env_.set("TESSERA_ASSETS", assets.string());
  const fs::path data = base_ / "data";
  EXPECT_EQ(run(data), 1);  // exits, no abort (a signal would give -1)
  const std::string log = readFile(logFile());
  EXPECT_NE(log.find((assets / "ui" / "atlas.json").string() + ": sprites."), std::string::npos) << log;
  EXPECT_NE(log.find("expected a whole number, found a text"), std::string::npos) << log;
}

// A folder the player names keeps its permissions; the game only warns when others can read it.
TEST_F(StartupTest, ANamedDataFolderKeepsItsPermissionsWithAWarning) {
  const fs::path data = base_ / "shared";
  fs::create_directories(data);
  fs::permissions(data, fs::perms(0755));
  EXPECT_EQ(run(data), 0);
  EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_NE(readFile(logFile()).find("can be read by other users"), std::string::npos);
}

#endif
