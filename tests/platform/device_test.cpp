#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/io/settings.h"

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Settings::clear();
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      if (const char* old = std::getenv(v)) saved.emplace_back(v, old);
      unsetenv(v);
    }
  }
  void TearDown() override {
    engine::Settings::clear();
    engine::Device::setOpener(nullptr);
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    for (auto& [k, v] : saved) setenv(k.c_str(), v.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(DeviceTest, CountryComesFromTheProfileThenTheLocaleInOrder) {
  EXPECT_EQ(engine::Device::country(), "");
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(engine::Device::country(), "JP");
  setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
  EXPECT_EQ(engine::Device::country(), "KR");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(engine::Device::country(), "") << "LC_ALL wins, even when it names no country";
  engine::Settings::set("device.country", "kr");
  EXPECT_EQ(engine::Device::country(), "KR");
}

TEST_F(DeviceTest, InstalledAppsAndLaunchFollowTheProfile) {
  engine::Settings::set("device.installed_apps", " com.a.b , com.c.d");
  EXPECT_EQ(engine::Device::installedAppsText(), "com.a.b,com.c.d,");
  EXPECT_TRUE(engine::Device::isInstalled("com.c.d"));
  EXPECT_FALSE(engine::Device::isInstalled("com.a"));

  std::vector<std::string> opened;
  engine::Device::setOpener([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  EXPECT_FALSE(engine::Device::launchApp("com.partner.app"));
  EXPECT_TRUE(opened.empty());
  engine::Settings::set("device.app.com.partner.app", "https://127.0.0.1/partner");
  EXPECT_TRUE(engine::Device::launchApp("com.partner.app"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://127.0.0.1/partner"}));
}

TEST_F(DeviceTest, SettingsFileSectionsCommentsAndBadLines) {
  auto path = std::filesystem::temp_directory_path() / ("tessera-settings-" + std::to_string(::getpid()) + ".ini");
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
