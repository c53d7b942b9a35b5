// scripts/test as a developer and CI run it: its exit status is the suite's, a filter that matches
// nothing fails, and the everyday run leaves out what is labelled package, web or long. The real
// script and the repository's presets run the real ctest in a scratch tree whose build folder holds
// a few tests of its own; setup and the build are stand-ins that do nothing.
#if defined(TESSERA_CMAKE)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

class TestScript : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = fs::path(TESSERA_ASSETS_DIR).parent_path();
    tree = fs::temp_directory_path() / ("tessera-test-script-" + std::to_string(::getpid()));
    fs::remove_all(tree);
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "build" / "debug");
    fs::copy_file(source / "scripts" / "test", tree / "scripts" / "test");
    fs::copy_file(source / "CMakePresets.json", tree / "CMakePresets.json");
    stub(tree / "scripts" / "setup");
    stub(tree / "bin" / "cmake");  // the build: nothing to do
    ctest = (fs::path(TESSERA_CMAKE).parent_path() / "ctest").string();
    std::ofstream(tree / "bin" / "ctest") << "#!/bin/sh\nexec '" << ctest << "' \"$@\"\n";
    fs::permissions(tree / "bin" / "ctest", fs::perms::owner_all);
    // Each test leaves a mark, so what ran can be seen.
    std::ofstream tests(tree / "build" / "debug" / "CTestTestfile.cmake");
    for (const auto& [name, label, passes] : {std::tuple{"unit_passes", "", true}, std::tuple{"unit_fails", "", false},
                                              std::tuple{"package_deb", "package", true}, std::tuple{"web_phone", "web", true},
                                              std::tuple{"crash_soak_long", "soak;long", true}}) {
      tests << "add_test(" << name << " sh -c \"touch '" << (tree / "ran").string() << "/" << name << "'; exit "
            << (passes ? 0 : 1) << "\")\n";
      if (*label) tests << "set_tests_properties(" << name << " PROPERTIES LABELS \"" << label << "\")\n";
    }
  }
  void TearDown() override { fs::remove_all(tree); }
  static void stub(const fs::path& file) {
    std::ofstream(file) << "#!/bin/sh\nexit 0\n";
    fs::permissions(file, fs::perms::owner_all);
  }
  testsupport::ProgramRun run(std::vector<std::string> args) {
    fs::remove_all(tree / "ran");
    fs::create_directories(tree / "ran");
    args.insert(args.begin(), (tree / "scripts" / "test").string());
    const char* path = std::getenv("PATH");
    return testsupport::runIn(args, tree,
                              {{"PATH", (tree / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")},
                               {"TESSERA_PRESET", std::nullopt}},
                              tree);
  }
  bool ran(const std::string& name) const { return fs::exists(tree / "ran" / name); }
  fs::path tree;
  std::string ctest;
};

TEST_F(TestScript, ItsExitStatusIsTheSuites) {
  auto all = run({});
  EXPECT_NE(all.exitCode, 0) << "a test failed, yet scripts/test passed:\n" << all.out;
  EXPECT_TRUE(ran("unit_passes"));
  EXPECT_TRUE(ran("unit_fails"));
  auto one = run({"-R", "unit_passes"});
  EXPECT_EQ(one.exitCode, 0) << one.out << one.err;
  EXPECT_FALSE(ran("unit_fails"));
}

TEST_F(TestScript, AFilterThatMatchesNoTestFails) {
  auto none = run({"-R", "NoSuchTest"});
  EXPECT_NE(none.exitCode, 0) << none.out << none.err;
}

TEST_F(TestScript, TheEverydayRunLeavesOutThePackageTheBrowserAndTheLongSoak) {
  run({});
  for (const char* left : {"package_deb", "web_phone", "crash_soak_long"}) EXPECT_FALSE(ran(left)) << left;
  // The full preset has them all.
  auto full = testsupport::runIn({ctest, "--preset", "full", "-R", "package|web|long"}, tree, {}, tree);
  EXPECT_EQ(full.exitCode, 0) << full.out << full.err;
  for (const char* in : {"package_deb", "web_phone", "crash_soak_long"}) EXPECT_TRUE(ran(in)) << in;
}

}  // namespace
#endif
