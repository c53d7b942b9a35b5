// Builds the Debian package with scripts/package (dpkg-buildpackage, then lintian, which must find
// no errors), unpacks it into a scratch root and runs the game from there, as a player who
// installed it would. Slow (a full optimised build): CTest runs it as "package_deb", label
// "package", outside the everyday suite's discovery.
#if defined(TESSERA_BUILD_DIR)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/gfx/png.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

class DebPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs that overlap apart, and the remove_all below clears what an
    // earlier process with the same id may have left.
    scratch = fs::temp_directory_path() / ("tessera-deb-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "elsewhere");
  }
  void TearDown() override { fs::remove_all(scratch); }
  // A nullopt value takes the variable out of the child's environment, so the game cannot be
  // pointed at the source tree's assets and has to find the unpacked ones.
  testsupport::ProgramRun run(const std::vector<std::string>& argv, const fs::path& cwd) {
    return testsupport::runIn(argv, cwd, {{"TESSERA_ASSETS", std::nullopt}}, scratch);
  }
  fs::path scratch;
  const fs::path source = fs::path(TESSERA_ASSETS_DIR).parent_path();
};

// Each stage feeds the next: build, unpack, inspect, run. ASSERT guards the results that later
// stages rely on; EXPECT lets independent checks all report in one slow run.
TEST_F(DebPackage, BuildsPassesLintianAndRunsFromAScratchRoot) {
  const fs::path out = scratch / "out";
  auto built = run({(source / "scripts" / "package").string(), out.string()}, source);
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  // The newline ties the tag to the start of a line, so a word that merely ends in E, as in "NOTE:
  // ", does not count as a lintian error.
  EXPECT_EQ((built.out + built.err).find("\nE: "), std::string::npos) << built.out;

  fs::path deb, dbgsym;
  for (const auto& f : fs::directory_iterator(out)) {
    const std::string name = f.path().filename().string();
    // The underscore ends the package name in a Debian file name, so tessera-dbgsym_ files do not
    // match here. The extension check passes over build records that share the prefix, such as
    // .changes.
    if (name.rfind("tessera_", 0) == 0 && f.path().extension() == ".deb") deb = f.path();
    if (name.rfind("tessera-dbgsym_", 0) == 0) dbgsym = f.path();
  }
  ASSERT_FALSE(deb.empty()) << "no tessera_*.deb in " << out;
  EXPECT_FALSE(dbgsym.empty()) << "the debug symbols go into their own package";

  const fs::path root = scratch / "root";
  // With -x the files are only extracted: no maintainer script runs, nothing is registered with
  // dpkg and no root rights are needed.
  auto unpacked = run({"dpkg-deb", "-x", deb.string(), root.string()}, scratch);
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  const std::string id = "com.tarnwick.tessera";
  for (const fs::path& f :
       {fs::path("usr/games/tessera"), fs::path("usr/share/games/tessera/ui/atlas.json"),
        fs::path("usr/share/games/tessera/LEVEL/993.png"), fs::path("usr/share/games/tessera/CREDITS.md"),
        fs::path("usr/share/applications") / (id + ".desktop"), fs::path("usr/share/metainfo") / (id + ".metainfo.xml"),
        fs::path("usr/share/icons/hicolor/scalable/apps") / (id + ".svg"),
        fs::path("usr/share/icons/hicolor/256x256/apps") / (id + ".png"), fs::path("usr/share/man/man6/tessera.6.gz"),
        fs::path("usr/share/doc/tessera/settings.md"), fs::path("usr/share/doc/tessera/copyright")})
    EXPECT_TRUE(fs::is_regular_file(root / f)) << f;
  EXPECT_FALSE(fs::exists(root / "usr/bin")) << "games live in /usr/games";

  // The packaged desktop entry and AppStream file, as a software centre reads them.
  auto desktop = run({"desktop-file-validate", (root / "usr/share/applications" / (id + ".desktop")).string()}, scratch);
  EXPECT_EQ(desktop.exitCode, 0) << desktop.out << desktop.err;
  // --no-net keeps the validator from fetching the addresses in the file, so the result does not
  // depend on a connection.
  auto metainfo = run({"appstreamcli", "validate", "--pedantic", "--no-net",
                       (root / "usr/share/metainfo" / (id + ".metainfo.xml")).string()},
                      scratch);
  EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out << metainfo.err;

  std::ifstream copyrightFile(root / "usr/share/doc/tessera/copyright");
  std::stringstream copyright;
  copyright << copyrightFile.rdbuf();
  // Each pattern runs from the licence's header line into the indented line after it, so a licence
  // that is named without its text fails.
  for (const char* licence : {"\nLicense: MIT\n MIT License", "\nLicense: CC-BY-4.0\n Attribution 4.0", "\nLicense: OFL-1.1\n SIL OPEN FONT"})
    EXPECT_NE(copyright.str().find(licence), std::string::npos) << licence << " and its text";

  // .symtab is the full symbol table that stripping removes. The dynamic symbols live in .dynsym,
  // which stays and does not match.
  auto sections = run({"readelf", "-S", (root / "usr/games/tessera").string()}, scratch);
  ASSERT_EQ(sections.exitCode, 0) << sections.err;
  EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << "the installed game is stripped";

  std::ofstream(scratch / "empty.ini").close();
  // The settings and data paths are absolute, while shot.png is relative and so lands in the
  // working folder, scratch/elsewhere, where it is loaded from below.
  auto ran = run({(root / "usr/games/tessera").string(), "--headless", "--frames", "120", "--data-dir",
                  (scratch / "data").string(), "--settings", (scratch / "empty.ini").string(), "--screenshot", "shot.png"},
                 scratch / "elsewhere");
  ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
  // The expected path lies under the scratch root, so a fixed /usr/share/doc path in the help text
  // would not match: the game has to work it out from where it runs.
  auto help = run({(root / "usr/games/tessera").string(), "--help"}, scratch / "elsewhere");
  EXPECT_NE(help.out.find((root / "usr/share/doc/tessera/settings.md").string()), std::string::npos)
      << "--help names the packaged settings reference: " << help.out;
  auto shot = engine::loadPngFile(scratch / "elsewhere" / "shot.png");
  ASSERT_TRUE(shot);
  std::set<std::uint32_t> colours;
  const auto& b = shot->bytes();
  // Pixels are four bytes. The first three are packed into one number, so 0x12, 0x34, 0x56 becomes
  // 0x123456, and the fourth is ignored. A blank frame would give a single colour.
  for (std::size_t i = 0; i + 3 < b.size(); i += 4)
    colours.insert(std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8 | b[i + 2]);
  EXPECT_GT(colours.size(), 50u) << "the first screen is drawn from the package's assets";
}

}  // namespace
#endif
