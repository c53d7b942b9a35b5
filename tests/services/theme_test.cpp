#include "game/services/theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/io/kv_store.h"
#include "engine/io/settings.h"
#include "engine/platform/headless_host.h"
#include "tests/studio/studio_fixture.h"

namespace game::testing {
namespace {

class ThemeTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (const char* t = std::getenv("GTK_THEME")) savedTheme_ = t;
    ::unsetenv("GTK_THEME");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    std::filesystem::create_directories(dir_ / "config" / "gtk-3.0");
  }
  void TearDown() override {
    if (savedTheme_) ::setenv("GTK_THEME", savedTheme_->c_str(), 1);
    else ::unsetenv("GTK_THEME");  // or every later start in this process would follow a dark desktop
    ::unsetenv("XDG_CONFIG_HOME");
    engine::Settings::erase("ui.night_mode");
    TempDirTest::TearDown();
  }
  std::optional<std::string> savedTheme_;
};

TEST_F(ThemeTest, DesktopPreferenceFromGtkThemeOrItsSettingsFile) {
  const auto config = dir_ / "config";
  EXPECT_EQ(Theme::desktopPrefersDark(config), std::nullopt);
  std::ofstream(config / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme = 1\n";
  EXPECT_EQ(Theme::desktopPrefersDark(config), true);
  ::setenv("GTK_THEME", "Adwaita", 1);
  EXPECT_EQ(Theme::desktopPrefersDark(config), false);
  ::setenv("GTK_THEME", "Adwaita:dark", 1);
  EXPECT_EQ(Theme::desktopPrefersDark(config), true);
}

TEST_F(ThemeTest, PlayersChoiceOverridesSettingWhichOverridesDesktop) {
  engine::HeadlessHost host;
  std::ofstream(dir_ / "config" / "gtk-3.0" / "settings.ini") << "gtk-application-prefer-dark-theme=true\n";
  Theme::load();
  EXPECT_TRUE(Theme::isNight()) << "auto follows the desktop";
  engine::Settings::set("ui.night_mode", "off");
  Theme::load();
  EXPECT_FALSE(Theme::isNight());
  Theme::setNight(true);
  EXPECT_EQ(host.engine().prefs().getInt("nightMode"), 1);
  Theme::load();
  EXPECT_TRUE(Theme::isNight()) << "the player's own choice wins";
  EXPECT_NE(Theme::colours().page, Theme::day().page);
}

}  // namespace
}  // namespace game::testing
