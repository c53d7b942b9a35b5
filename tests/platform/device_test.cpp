/*
 * Checks how the engine's device layer answers from its settings and the locale, and how it starts
 * and cleans up after the program that opens an address. The simpler tests set a key or a variable
 * and read the answer back. The process tests put a script called xdg-open first on PATH, open
 * addresses through it and run engine frames until the children are gone. Settings, the opener and
 * the failure handler are shared by the whole process, so the fixtures clear settings on both
 * sides of a test and take their callbacks out at the end.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/io/settings.h"
#include "support/scoped_env.h"

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Settings::clear();
    // Without this the locale of whoever runs the tests would answer for country(), and the first
    // expectation of an empty country would depend on the machine.
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) env.unset(v);
  }
  void TearDown() override {
    engine::Settings::clear();
    // A test's opener captures its local variables by reference, so it must not stay installed
    // once the test body has returned.
    engine::Device::setOpener(nullptr);
  }
  testsupport::ScopedEnv env;
};

TEST_F(DeviceTest, CountryComesFromTheProfileThenTheLocaleInOrder) {
  EXPECT_EQ(engine::Device::country(), "");
  env.set("LANG", "ja_JP.UTF-8");
  EXPECT_EQ(engine::Device::country(), "JP");
  env.set("LC_MESSAGES", "ko_KR.UTF-8");
  EXPECT_EQ(engine::Device::country(), "KR");
  env.set("LC_ALL", "C");
  EXPECT_EQ(engine::Device::country(), "") << "LC_ALL wins, even when it names no country";
  // The setting beats LC_ALL, which is still "C" here, and its lower case "kr" comes back as "KR".
  engine::Settings::set("device.country", "kr");
  EXPECT_EQ(engine::Device::country(), "KR");
}

TEST_F(DeviceTest, InstalledAppsAndLaunchFollowTheProfile) {
  // Spaces around an entry are dropped and a comma follows each one, the last included, which is
  // why the expected text ends in a comma.
  engine::Settings::set("device.installed_apps", " com.a.b , com.c.d");
  EXPECT_EQ(engine::Device::installedAppsText(), "com.a.b,com.c.d,");
  EXPECT_TRUE(engine::Device::isInstalled("com.c.d"));
  // "com.a" is the beginning of an installed id, so a plain substring search would wrongly find
  // it.
  EXPECT_FALSE(engine::Device::isInstalled("com.a"));

  std::vector<std::string> opened;
  engine::Device::setOpener([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  // With no device.app entry for this id, the launch returns false before the opener is called.
  EXPECT_FALSE(engine::Device::launchApp("com.partner.app"));
  EXPECT_TRUE(opened.empty());
  engine::Settings::set("device.app.com.partner.app", "https://127.0.0.1/partner");
  EXPECT_TRUE(engine::Device::launchApp("com.partner.app"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://127.0.0.1/partner"}));
}

TEST_F(DeviceTest, SettingsFileSectionsCommentsAndBadLines) {
  auto path = std::filesystem::temp_directory_path() / ("tessera-settings-" + std::to_string(::getpid()) + ".ini");
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before loadFile reads it. A key ahead of any section keeps its bare name, while one
  // under [device] becomes "device.country". The line without "=" is skipped and the load still
  // succeeds.
  std::ofstream(path) << "# comment\nplatform_hint = x\n[device]\nplatform = android\ncountry= JP \nnonsense\n[reward]\n; c\nport=8443\n";
  ASSERT_TRUE(engine::Settings::loadFile(path));
  EXPECT_EQ(engine::Device::platform(), "android");
  EXPECT_EQ(engine::Settings::get("device.country"), "JP");
  EXPECT_EQ(engine::Settings::getInt("reward.port", 0), 8443);
  EXPECT_EQ(engine::Settings::get("platform_hint"), "x");
  EXPECT_FALSE(engine::Settings::find("nonsense"));
  EXPECT_FALSE(engine::Settings::loadFile(path.string() + ".missing"));
  std::filesystem::remove(path);
  engine::Settings::set("device.platform", "ios");
  EXPECT_EQ(engine::Device::platform(), "linux") << "unknown platforms behave as the desktop";
}

}  // namespace

namespace {

// A stand-in xdg-open first on PATH: it leaves <dir>/<its pid>.pid and, 0.2 s later, exits with
// the number after "exit=" in the address (0 when none).
class OpenerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Settings::clear();
    dir = std::filesystem::temp_directory_path() / ("tessera-opener-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "xdg-open") << "#!/bin/sh\n"
                                       "touch \"" << dir.string() << "/$$.pid\"\n"
                                       "sleep 0.2\n"
                                       "case \"$1\" in *exit=*) exit \"${1##*exit=}\" ;; esac\n"
                                       "exit 0\n";
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The old PATH stays behind the new folder because the script itself needs touch and sleep.
    env.set("PATH", dir.string() + ":" + (path ? path : ""));
    engine::Device::setOpenFailedHandler([this](const std::string& a) { failed.push_back(a); });
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed first, before the reaping below and
    // before the fixture is destroyed.
    engine::Device::setOpenFailedHandler(nullptr);
    engine::Device::reapOpeners();
    std::filesystem::remove_all(dir);
    engine::Settings::clear();
  }
  // The pids of the stand-ins started so far.
  std::vector<pid_t> openerPids() const {
    std::vector<pid_t> out;
    // The script lies in the same folder; the extension check skips it, since std::stoi would
    // throw on its name.
    for (const auto& f : std::filesystem::directory_iterator(dir))
      if (f.path().extension() == ".pid") out.push_back(std::stoi(f.path().stem().string()));
    return out;
  }
  // 'Z' for a zombie, 0 once the process is gone (reaped), else its state letter.
  static char stateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The process name stands in parentheses and may itself hold spaces or a ")", so the last ")"
    // is the one to count from: in "123 (xdg-open) Z 1" the state is two characters after it. A
    // process that is gone has no stat file, which leaves the text empty and gives 0.
    auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
  }
  // Runs frames until every opener has ended and been dealt with, or 10 s have passed.
  void runUntilGone(engine::Engine& e, const std::vector<pid_t>& pids) {
    // A thousand rounds of 10 ms make the limit. Running out of time is not reported here, so the
    // caller must check the states itself.
    for (int i = 0; i < 1000; ++i) {
      e.frame(1.0 / 60);
      bool anyLeft = false;
      // A zombie still has its stat entry and so counts as left; only a reaped child lets the loop
      // end.
      for (pid_t p : pids) anyLeft |= stateOf(p) != 0;
      if (!anyLeft) return;
      ::usleep(10000);
    }
  }
  std::filesystem::path dir;
  testsupport::ScopedEnv env;
  std::vector<std::string> failed;
};

TEST_F(OpenerProcessTest, EveryOpenerIsReapedAndOnlyAFailingOneIsReported) {
  engine::Engine e;
  ASSERT_TRUE(engine::Device::openAddress("https://127.0.0.1/ok"));
  ASSERT_TRUE(engine::Device::openAddress("https://127.0.0.1/?exit=4"));
  std::vector<pid_t> pids;
  // openAddress can return before the script has written its pid file, so this waits up to about 5
  // s for both files.
  for (int i = 0; i < 500 && pids.size() < 2; ++i, ::usleep(10000)) pids = openerPids();
  ASSERT_EQ(pids.size(), 2u) << "the openers never ran";
  EXPECT_TRUE(failed.empty()) << "nothing is known to fail while the openers run";
  runUntilGone(e, pids);
  for (pid_t p : pids) EXPECT_EQ(stateOf(p), 0) << "opener " << p << " left as a zombie";
  EXPECT_EQ(failed, (std::vector<std::string>{"https://127.0.0.1/?exit=4"}));
}

TEST_F(OpenerProcessTest, AnOpenerThatCannotStartIsReportedAtOnce) {
  engine::Engine e;
  env.set("PATH", (dir / "empty").string());  // no xdg-open anywhere
  EXPECT_FALSE(engine::Device::openAddress("https://127.0.0.1/"));
  EXPECT_FALSE(engine::Device::openAddress("-x"));
  // No frame runs in this test, so both reports have to come from within openAddress itself.
  EXPECT_EQ(failed, (std::vector<std::string>{"https://127.0.0.1/", "-x"}));
}

TEST_F(DeviceTest, StorePagesAreWebPagesOnLinuxAndStorePagesOnAndroid) {
  EXPECT_EQ(engine::Device::storePage("com.tarnwick.sudokugo"), "https://tarnwick.games/apps/com.tarnwick.sudokugo");
  EXPECT_EQ(engine::Device::developerPage(), "https://tarnwick.games/");
  engine::Settings::set("store.web_page", "https://example.org/find?app={id}&from=tessera");
  // The id is percent-encoded before it replaces {id}: the space becomes %20 and the "&" %26, so
  // an id cannot add a parameter of its own. The template's own "&" is left alone.
  EXPECT_EQ(engine::Device::storePage("a b&c"), "https://example.org/find?app=a%20b%26c&from=tessera");
  engine::Settings::set("more.developer_web_page", "https://example.org/maker");
  EXPECT_EQ(engine::Device::developerPage(), "https://example.org/maker");
  // Both web page settings are still set, which shows that the android profile does not use them.
  engine::Settings::set("device.platform", "android");
  EXPECT_EQ(engine::Device::storePage("com.tarnwick.sudokugo"), "market://details?id=com.tarnwick.sudokugo");
  EXPECT_EQ(engine::Device::developerPage(), "market://search?q=pub:tarnwick");
}

}  // namespace
