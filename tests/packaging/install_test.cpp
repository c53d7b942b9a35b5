// Installs this build tree into a scratch prefix, as a packager would, and checks what a desktop
// needs: the files in their places, valid launcher and AppStream files, icons at their sizes, and
// a game that runs from the prefix alone.
#if defined(TESSERA_CMAKE) && defined(TESSERA_BUILD_DIR)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gfx/png.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

using testsupport::onPath;

// TESSERA_ASSETS is taken out of the environment, so only the game's own lookup can find the assets.
testsupport::ProgramRun run(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& scratch) {
  return testsupport::runIn(argv, cwd, {{"TESSERA_ASSETS", std::nullopt}}, scratch);
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() / ("tessera-install-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "elsewhere");
    prefix = scratch / "prefix";
    // As the README installs: stripped.
    auto r = run({TESSERA_CMAKE, "--install", TESSERA_BUILD_DIR, "--prefix", prefix.string(), "--strip"}, scratch, scratch);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  void TearDown() override { fs::remove_all(scratch); }
  fs::path scratch, prefix;
  const std::string id = "games.tarnwick.tessera";
};

TEST_F(InstallTest, EveryPieceLandsWhereTheDesktopLooksAndValidates) {
  for (const fs::path& f : {fs::path("bin/tessera"), fs::path("share/tessera/ui/atlas.json"),
                            fs::path("share/tessera/LEVEL/1.png"), fs::path("share/tessera/ui/app_icon.png"),
                            fs::path("share/applications") / (id + ".desktop"),
                            fs::path("share/metainfo") / (id + ".metainfo.xml"), fs::path("share/man/man6/tessera.6"),
                            fs::path("share/doc/tessera/settings.md"),
                            fs::path("share/icons/hicolor/scalable/apps") / (id + ".svg")})
    EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;

  // The man page and the launcher entry name this install's paths (the prefix given to
  // `cmake --install`, not the one the build was configured with); the README is the player's.
  auto readText = [](const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string man = readText(prefix / "share/man/man6/tessera.6");
  EXPECT_NE(man.find((prefix / "share/doc/tessera/settings.md").string()), std::string::npos) << man;
  EXPECT_NE(man.find((prefix / "share/tessera").string() + " ,"), std::string::npos) << "the assets' folder";
  EXPECT_EQ(man.find('@'), std::string::npos) << "a placeholder left in the man page";
  const std::string desktop = readText(prefix / "share/applications" / (id + ".desktop"));
  EXPECT_NE(desktop.find("\nExec=" + (prefix / "bin/tessera").string() + "\n"), std::string::npos) << desktop;
  const std::string readme = readText(prefix / "share/doc/tessera/README.md");
  for (const char* part : {"## How to play", "## Where your progress lives", "## Reporting a fault"})
    EXPECT_NE(readme.find(part), std::string::npos) << part;

  if (onPath("readelf")) {
    auto sections = run({"readelf", "-S", (prefix / "bin/tessera").string()}, scratch, scratch);
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << "the installed game is stripped";
  }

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
      {"appstreamcli", {"appstreamcli", "validate", "--pedantic", "--no-net", (prefix / "share/metainfo" / (id + ".metainfo.xml")).string()}},
  };
  for (const auto& c : checks) {
    if (!onPath(c.tool)) {
      std::cout << "[ SKIPPED  ] " << c.tool << " is not installed (scripts/setup installs it)\n";
      continue;
    }
    auto r = run(c.argv, scratch, scratch);
    EXPECT_EQ(r.exitCode, 0) << c.tool << ":\n" << r.out << r.err;
    if (std::string(c.tool) == "desktop-file-validate") {
      EXPECT_EQ(r.out + r.err, "") << "warnings";
    } else {
      // Not even a pedantic remark or an info: a store's review reads those too. Debian 12's
      // AppStream 0.16 knows neither the .games domain (a real one since 2014) nor AppStream
      // 1.0's <developer>, kept beside <developer_name> for newer readers.
      const std::set<std::string> known{"I: " + id + ":3: cid-maybe-not-rdns " + id};
      std::stringstream lines(r.out + r.err);
      for (std::string line; std::getline(lines, line);) {
        if (known.count(line) || std::regex_match(line, std::regex("I: " + id + ":\\d+: unknown-tag developer"))) continue;
        EXPECT_FALSE(line.size() > 2 && line[1] == ':' && std::string("EWIP").find(line[0]) != std::string::npos)
            << line;
      }
    }
  }
}

TEST_F(InstallTest, TheInstalledGameDrawsFromItsPrefixAndSaysWhereItLookedWhenAssetsAreGone) {
  const std::string game = (prefix / "bin/tessera").string();
  // An empty settings file keeps the player's own settings out of the run.
  std::ofstream(scratch / "empty.ini").close();
  const std::vector<std::string> args{game,         "--headless", "--frames", "3", "--data-dir", (scratch / "data").string(),
                                      "--settings", (scratch / "empty.ini").string(), "--screenshot", "shot.png"};
  auto ok = run(args, scratch / "elsewhere", scratch);
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  auto shot = engine::loadPngFile(scratch / "elsewhere" / "shot.png");
  ASSERT_TRUE(shot) << "the screenshot lands in the caller's folder";
  std::set<std::uint32_t> colours;
  const auto& b = shot->bytes();
  for (std::size_t i = 0; i + 3 < b.size(); i += 4)
    colours.insert(std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8 | b[i + 2]);
  EXPECT_GT(colours.size(), 50u) << "the first screen is drawn, not a blank frame";

  // Help and warnings point at the settings reference where it was installed.
  auto help = run({game, "--help"}, scratch / "elsewhere", scratch);
  EXPECT_NE(help.out.find((prefix / "share/doc/tessera/settings.md").string()), std::string::npos) << help.out;
  EXPECT_NE(help.out.find((prefix / "share/tessera").string() + "\n"), std::string::npos) << "the assets' folder: " << help.out;

  fs::rename(prefix / "share/tessera", scratch / "moved-assets");
  auto missing = run(args, scratch / "elsewhere", scratch);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find((prefix / "share/tessera").string()), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("TESSERA_ASSETS"), std::string::npos) << missing.err;
}

}  // namespace
#endif
