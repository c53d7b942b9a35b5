// Installs this build tree into a scratch prefix, as a packager would, and checks what a desktop
// needs: the files in their places, valid launcher and AppStream files, icons at their sizes, and
// a game that runs from the prefix alone.
#if defined(TESSERA_CMAKE) && defined(TESSERA_BUILD_DIR)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gfx/png.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs argv in `cwd` with TESSERA_ASSETS taken out of the environment, so only the program's own
// lookup can find the assets.
RunResult run(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& outFile) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TESSERA_ASSETS=", 15) != 0) env.push_back(*e);
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  RunResult r;
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  posix_spawn_file_actions_destroy(&fa);
  std::ifstream in(outFile);
  r.output.assign(std::istreambuf_iterator<char>(in), {});
  return r;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() / ("tessera-install-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "elsewhere");
    prefix = scratch / "prefix";
    RunResult r = run({TESSERA_CMAKE, "--install", TESSERA_BUILD_DIR, "--prefix", prefix.string()}, scratch, log());
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  void TearDown() override { fs::remove_all(scratch); }
  fs::path log() const { return scratch / "out.txt"; }

  fs::path scratch, prefix;
  const std::string id = "com.tarnwick.tessera";
};

TEST_F(InstallTest, EveryPieceLandsWhereTheDesktopLooksAndValidates) {
  for (const fs::path& f : {fs::path("bin/tessera"), fs::path("share/tessera/ui/atlas.json"),
                            fs::path("share/tessera/LEVEL/1.png"), fs::path("share/tessera/ui/app_icon.png"),
                            fs::path("share/applications") / (id + ".desktop"),
                            fs::path("share/metainfo") / (id + ".metainfo.xml"), fs::path("share/man/man6/tessera.6"),
                            fs::path("share/icons/hicolor/scalable/apps") / (id + ".svg")})
    EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;

  // Each theme size holds an icon drawn at that size.
  std::set<int> sizes;
  for (const auto& dir : fs::directory_iterator(prefix / "share/icons/hicolor")) {
    const std::string name = dir.path().filename().string();
    if (name == "scalable") continue;
    const int n = std::atoi(name.c_str());
    ASSERT_EQ(name, std::to_string(n) + "x" + std::to_string(n));
    auto png = engine::loadPngFile(dir.path() / "apps" / (id + ".png"));
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png->width(), n);
    EXPECT_EQ(png->height(), n);
    sizes.insert(n);
  }
  for (int n : {16, 32, 48, 64, 128, 256}) EXPECT_TRUE(sizes.count(n)) << n << " px icon missing";

  struct Check {
    const char* tool;
    std::vector<std::string> argv;
  };
  const std::vector<Check> checks{
      {"desktop-file-validate", {"desktop-file-validate", (prefix / "share/applications" / (id + ".desktop")).string()}},
      {"appstreamcli", {"appstreamcli", "validate", "--no-net", (prefix / "share/metainfo" / (id + ".metainfo.xml")).string()}},
  };
  for (const auto& c : checks) {
    if (!onPath(c.tool)) {
      std::cout << "[ SKIPPED  ] " << c.tool << " is not installed (scripts/setup installs it)\n";
      continue;
    }
    RunResult r = run(c.argv, scratch, log());
    EXPECT_EQ(r.exitCode, 0) << c.tool << ":\n" << r.output;
    if (std::string(c.tool) == "desktop-file-validate") {
      EXPECT_EQ(r.output, "") << "warnings:\n" << r.output;
    }
  }
}

TEST_F(InstallTest, TheInstalledGameDrawsFromItsPrefixAndSaysWhereItLookedWhenAssetsAreGone) {
  const std::string game = (prefix / "bin/tessera").string();
  // An empty settings file keeps the player's own settings out of the run.
  std::ofstream(scratch / "empty.ini").close();
  const std::vector<std::string> args{game,         "--headless", "--frames", "3", "--data-dir", (scratch / "data").string(),
                                      "--settings", (scratch / "empty.ini").string(), "--screenshot", "shot.png"};
  RunResult ok = run(args, scratch / "elsewhere", log());
  ASSERT_EQ(ok.exitCode, 0) << ok.output;
  auto shot = engine::loadPngFile(scratch / "elsewhere" / "shot.png");
  ASSERT_TRUE(shot) << "the screenshot lands in the caller's folder";
  std::set<std::uint32_t> colours;
  const auto& b = shot->bytes();
  for (std::size_t i = 0; i + 3 < b.size(); i += 4)
    colours.insert(std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8 | b[i + 2]);
  EXPECT_GT(colours.size(), 50u) << "the first screen is drawn, not a blank frame";

  fs::rename(prefix / "share/tessera", scratch / "moved-assets");
  RunResult missing = run(args, scratch / "elsewhere", log());
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.output.find((prefix / "share/tessera").string()), std::string::npos) << missing.output;
  EXPECT_NE(missing.output.find("TESSERA_ASSETS"), std::string::npos) << missing.output;
}

}  // namespace
#endif
