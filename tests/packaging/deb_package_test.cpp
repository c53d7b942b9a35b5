// Builds the Debian source package and, from it, the binary packages with scripts/package
// (dpkg-source, dpkg-buildpackage, then lintian --pedantic on the .changes, which must find no
// errors and no warnings), unpacks the package into a scratch root and runs the game from there,
// then lays the package over /usr in a private mount namespace and starts the game through its
// desktop entry with systemd's default search path, as a desktop would. Slow (a full optimised
// build with the unit tests): CTest runs it as "package_deb", label "package", outside the
// everyday suite's discovery.
#if defined(TESSERA_BUILD_DIR)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <regex>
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

TEST_F(DebPackage, BuildsPassesLintianAndRunsFromAScratchRoot) {
  const fs::path out = scratch / "out";
  auto built = run({(source / "scripts" / "package").string(), out.string()}, source);
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  EXPECT_EQ((built.out + built.err).find("\nE: "), std::string::npos) << built.out;

  EXPECT_EQ((built.out + built.err).find("\nW: "), std::string::npos) << built.out;

  fs::path deb, dbgsym, changes;
  std::set<std::string> kinds;
  for (const auto& f : fs::directory_iterator(out)) {
    const std::string name = f.path().filename().string();
    if (name.rfind("tessera_", 0) == 0 && f.path().extension() == ".deb") deb = f.path();
    if (name.rfind("tessera-dbgsym_", 0) == 0) dbgsym = f.path();
    if (f.path().extension() == ".changes") changes = f.path();
    for (const char* kind : {".dsc", ".changes", ".buildinfo", ".orig.tar.xz", ".debian.tar.xz"})
      if (name.size() > std::strlen(kind) && name.compare(name.size() - std::strlen(kind), std::string::npos, kind) == 0)
        kinds.insert(kind);
  }
  ASSERT_FALSE(deb.empty()) << "no tessera_*.deb in " << out;
  EXPECT_FALSE(dbgsym.empty()) << "the debug symbols go into their own package";
  EXPECT_EQ(kinds.size(), 5u) << "the source package, the .changes and the .buildinfo are kept";
  // One upload of the source and the packages built from it.
  ASSERT_FALSE(changes.empty()) << "no .changes in " << out;
  std::ifstream changesFile(changes);
  std::stringstream changesText;
  changesText << changesFile.rdbuf();
  EXPECT_TRUE(std::regex_search(changesText.str(), std::regex("\nArchitecture: source [a-z0-9]+\n"))) << changesText.str();
  // The original tarball holds the tree without its packaging.
  auto listing = run({"sh", "-c", "tar -tJf " + (out / "tessera_0.1.0.orig.tar.xz").string()}, scratch);
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_NE(listing.out.find("tessera-0.1.0/CMakeLists.txt\n"), std::string::npos);
  EXPECT_EQ(listing.out.find("tessera-0.1.0/debian/"), std::string::npos);

  const fs::path root = scratch / "root";
  auto unpacked = run({"dpkg-deb", "-x", deb.string(), root.string()}, scratch);
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  const std::string id = "games.tarnwick.tessera";
  for (const fs::path& f :
       {fs::path("usr/games/tessera"), fs::path("usr/share/games/tessera/ui/atlas.json"),
        fs::path("usr/share/games/tessera/LEVEL/993.png"), fs::path("usr/share/games/tessera/CREDITS.md"),
        fs::path("usr/share/applications") / (id + ".desktop"), fs::path("usr/share/metainfo") / (id + ".metainfo.xml"),
        fs::path("usr/share/icons/hicolor/scalable/apps") / (id + ".svg"),
        fs::path("usr/share/icons/hicolor/256x256/apps") / (id + ".png"), fs::path("usr/share/man/man6/tessera.6.gz"),
        fs::path("usr/share/doc/tessera/settings.md"), fs::path("usr/share/doc/tessera/copyright"),
        fs::path("usr/share/doc/tessera/README.md")})
    EXPECT_TRUE(fs::is_regular_file(root / f)) << f;
  EXPECT_FALSE(fs::exists(root / "usr/bin")) << "games live in /usr/games";

  // The packaged desktop entry and AppStream file, as a software centre reads them.
  auto desktop = run({"desktop-file-validate", (root / "usr/share/applications" / (id + ".desktop")).string()}, scratch);
  EXPECT_EQ(desktop.exitCode, 0) << desktop.out << desktop.err;
  auto metainfo = run({"appstreamcli", "validate", "--pedantic", "--no-net",
                       (root / "usr/share/metainfo" / (id + ".metainfo.xml")).string()},
                      scratch);
  EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out << metainfo.err;

  std::ifstream copyrightFile(root / "usr/share/doc/tessera/copyright");
  std::stringstream copyright;
  copyright << copyrightFile.rdbuf();
  for (const char* licence : {"\nLicense: MIT\n MIT License", "\nLicense: CC-BY-4.0\n Attribution 4.0", "\nLicense: OFL-1.1\n SIL OPEN FONT"})
    EXPECT_NE(copyright.str().find(licence), std::string::npos) << licence << " and its text";

  auto sections = run({"readelf", "-S", (root / "usr/games/tessera").string()}, scratch);
  ASSERT_EQ(sections.exitCode, 0) << sections.err;
  EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << "the installed game is stripped";

  std::ofstream(scratch / "empty.ini").close();
  auto ran = run({(root / "usr/games/tessera").string(), "--headless", "--frames", "120", "--data-dir",
                  (scratch / "data").string(), "--settings", (scratch / "empty.ini").string(), "--screenshot", "shot.png"},
                 scratch / "elsewhere");
  ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
  auto help = run({(root / "usr/games/tessera").string(), "--help"}, scratch / "elsewhere");
  EXPECT_NE(help.out.find((root / "usr/share/doc/tessera/settings.md").string()), std::string::npos)
      << "--help names the packaged settings reference: " << help.out;
  EXPECT_NE(help.out.find((root / "usr/share/games/tessera").string() + "\n"), std::string::npos)
      << "--help names the packaged assets: " << help.out;
  auto colours = [](const fs::path& png) {
    std::set<std::uint32_t> seen;
    auto shot = engine::loadPngFile(png);
    if (!shot) return seen;
    const auto& b = shot->bytes();
    for (std::size_t i = 0; i + 3 < b.size(); i += 4) seen.insert(std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8 | b[i + 2]);
    return seen;
  };
  EXPECT_GT(colours(scratch / "elsewhere" / "shot.png").size(), 50u) << "the first screen is drawn from the package's assets";

  // The man page names the package's paths.
  auto man = run({"sh", "-c", "gzip -dc " + (root / "usr/share/man/man6/tessera.6.gz").string()}, scratch);
  EXPECT_NE(man.out.find("/usr/share/games/tessera"), std::string::npos) << "the assets' folder";
  EXPECT_NE(man.out.find("/usr/share/doc/tessera/settings.md"), std::string::npos);

  // Installed where the package puts it (/usr, in a mount namespace of its own, so the machine
  // sees nothing), the game starts through its desktop entry with the search path systemd gives
  // the programs it starts, which has no /usr/games.
  std::ifstream entry(root / "usr/share/applications" / (id + ".desktop"));
  std::string exec;
  for (std::string line; std::getline(entry, line);)
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  ASSERT_EQ(exec, "/usr/games/tessera");
  const std::string script =
      "mount -t overlay overlay -o lowerdir=" + (root / "usr").string() + ":/usr /usr || exit 77\n"
      "[ -x /usr/games/tessera ] || exit 77\n"
      "exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=" + scratch.string() +
      " XDG_CONFIG_HOME=" + (scratch / "config").string() + " XDG_STATE_HOME=" + (scratch / "state").string() +
      " sh -c '" + exec + " --headless --frames 120 --data-dir " + (scratch / "desktop-data").string() +
      " --screenshot desktop.png'\n";
  auto launched = run({"unshare", "--mount", "--propagation", "private", "sh", "-c", script}, scratch / "elsewhere");
  if (launched.exitCode == 77 || run({"unshare", "--mount", "true"}, scratch).exitCode != 0) {
    std::cout << "[ SKIPPED  ] no mount namespace here to lay the package over /usr: " << launched.err << "\n";
    return;
  }
  ASSERT_EQ(launched.exitCode, 0) << launched.out << launched.err;
  EXPECT_GT(colours(scratch / "elsewhere" / "desktop.png").size(), 50u) << "the desktop's start draws the first screen";
}

}  // namespace
#endif
