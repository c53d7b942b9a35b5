// scripts/play as a player runs it on a machine without a display: the informative options work,
// the display check comes before any build, and relative paths are the caller's.
#if defined(TESSERA_BUILD_DIR)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

class PlayScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path build(TESSERA_BUILD_DIR), source = fs::path(TESSERA_ASSETS_DIR).parent_path();
    // The script builds build/<preset>: this test can only drive it for a tree laid out so.
    if (build.parent_path() != source / "build") GTEST_SKIP() << "build tree outside build/<preset>";
    preset = build.filename().string();
    script = (source / "scripts" / "play").string();
    cwd = fs::temp_directory_path() / ("tessera-play-" + std::to_string(::getpid()));
    fs::remove_all(cwd);
    fs::create_directories(cwd);
  }
  void TearDown() override { fs::remove_all(cwd); }
  testsupport::ProgramRun play(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) {
    args.insert(args.begin(), script);
    env.insert({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"TESSERA_PRESET", preset},
                {"TESSERA_ASSETS", std::nullopt}});
    return testsupport::runIn(args, cwd, env, cwd);
  }
  std::string preset, script;
  fs::path cwd;
};

TEST_F(PlayScriptTest, HelpAndVersionNeedNoDisplay) {
  auto version = play({"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, std::string("tessera ") + TESSERA_VERSION + "\n") << "only the version on stdout";
  auto help = play({"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  for (const char* option : {"--reward-demo", "--headless", "--screenshot"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " missing from:\n" << help.out;
}

TEST_F(PlayScriptTest, NoDisplayIsToldBeforeAnyBuild) {
  // A PATH with a shell and nothing to build with: any setup or build step would fail.
  const fs::path bin = cwd / "bin";
  fs::create_directories(bin);
  for (const char* tool : {"bash", "dirname"})
    for (const fs::path dir : {"/usr/bin", "/bin"})
      if (fs::exists(dir / tool) && !fs::exists(bin / tool)) fs::create_symlink(dir / tool, bin / tool);
  auto r = play({"--frames", "3"}, {{"PATH", bin.string()}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST_F(PlayScriptTest, RelativePathsAreTheCallersFolder) {
  std::ofstream(cwd / "empty.ini").close();  // read from the caller's folder too
  auto r = play({"--headless", "--frames", "3", "--data-dir", "data", "--settings", "empty.ini", "--screenshot", "shot.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(cwd / "shot.png"));
  EXPECT_TRUE(fs::is_directory(cwd / "data"));
}

}  // namespace
#endif
