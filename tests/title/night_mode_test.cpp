// Night mode as the player meets it: the title's control rebuilds the screens in the dark look,
// which lasts into the next run; pictures keep their colours.
#include "game/services/theme.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "game/title/level_btn.h"
#include "tests/title/title_fixture.h"
#include "support/scoped_env.h"

namespace title_test {
namespace {

float lightness(const engine::Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

class NightModeTest : public TitleTest {
 protected:
  void press(const engine::ObjectRef& control) {
    auto cams = host.engine().findObjectsOfType<engine::Camera>();
    ASSERT_FALSE(cams.empty());
    host.click(cams.front()->worldToScreen(control->transform.position().xy()));
    host.frames(3);
  }
  float goldInk() { return lightness(manager().goldTxt->color()); }
  float firstButtonBack() {
    auto* b = host.engine().find("1");
    return b ? lightness(b->getComponent<game::LEVEL_BTN>()->bg->color()) : -1;
  }
};

TEST_F(NightModeTest, TheControlTurnsTheTitleDarkAndBackAndTheChoiceLasts) {
  openTitle();
  EXPECT_LT(goldInk(), 0.45f);
  EXPECT_GT(firstButtonBack(), 0.8f);
  press(manager().nightBtn);
  host.advance(1);
  EXPECT_TRUE(game::Theme::isNight());
  EXPECT_GT(goldInk(), 0.7f) << "light captions on the dark look";
  EXPECT_LT(firstButtonBack(), 0.3f) << "dark picture buttons";
  // The thumbnails are the pictures' own grey copies, untouched.
  const auto* img = host.engine().find("1")->getComponent<game::LEVEL_BTN>()->img.get();
  EXPECT_EQ(img->color(), (engine::Color{1, 1, 1, 0.5f}));

  newRun();
  openTitle();
  EXPECT_GT(goldInk(), 0.7f) << "the choice is kept for the next run";
  press(manager().nightBtn);
  host.advance(1);
  EXPECT_LT(goldInk(), 0.45f);
}

TEST_F(NightModeTest, TheControlCyclesAutoOnOffAndBackToAutoSayingWhichAndAutoFollowsTheDesktop) {
  // A dark desktop (GTK's file; no bus), so auto looks dark and "off" is the one that differs.
  const auto config = std::filesystem::temp_directory_path() / ("tessera-night-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config / "gtk-3.0");
  std::ofstream(config / "gtk-3.0" / "settings.ini") << "gtk-application-prefer-dark-theme=1\n";
  // Put back as found, however the test ends: later tests of this process read them too.
  const testsupport::ScopedEnv env{{"XDG_CONFIG_HOME", config.string()},
                                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (config / "no-bus").string()}};
  game::Theme::load();
  openTitle();
  EXPECT_EQ(game::Theme::mode(), game::Theme::Mode::Auto);
  EXPECT_TRUE(game::Theme::isNight()) << "auto follows the dark desktop";
  struct Step {
    game::Theme::Mode mode;
    bool night;
    const char* notice;
  };
  for (const Step step : {Step{game::Theme::Mode::On, true, "Night mode on"}, Step{game::Theme::Mode::Off, false, "Night mode off"},
                          Step{game::Theme::Mode::Auto, true, "Night mode follows the desktop"},
                          Step{game::Theme::Mode::On, true, "Night mode on"}}) {
    SCOPED_TRACE(step.notice);
    press(manager().nightBtn);
    host.advance(1);
    EXPECT_EQ(game::Theme::mode(), step.mode);
    EXPECT_EQ(game::Theme::isNight(), step.night);
    EXPECT_EQ(goldInk() > 0.7f, step.night) << "the rebuilt title's look";
    ASSERT_TRUE(manager().noticeTxt.get());
    EXPECT_TRUE(manager().noticeTxt->gameObject().activeInHierarchy());
    EXPECT_EQ(manager().noticeTxt->text(), step.notice);
  }
  // Back to auto, and the next run keeps it.
  press(manager().nightBtn);
  press(manager().nightBtn);
  host.advance(1);
  ASSERT_EQ(game::Theme::mode(), game::Theme::Mode::Auto);
  newRun();
  EXPECT_EQ(game::Theme::mode(), game::Theme::Mode::Auto);
  std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace title_test
