// On the android profile every caption follows the device's country: the title screen with its
// points panels and banner, the house adverts over it, and the cross-promotion screen. Every
// label with letters is in the language's script and drawn by the shipped fonts; every caption
// picture is the language's own.
#include <regex>

#include "engine/io/kv_store.h"
#include "engine/ui/focus.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/ads/house_adverts.h"
#include "game/services/language.h"
#include "support/shipped_fonts.h"
#include "title/title_fixture.h"
#include "support/scoped_env.h"

namespace title_test {
namespace {

class CaptionsByCountry : public TitleTest {
 protected:
  void TearDown() override {
    game::AdNetworks::clear();
    for (const char* k : {"device.platform", "ads.load_delay"}) engine::Settings::erase(k);
    TitleTest::TearDown();
  }
  // Every label and caption sprite of the scene, shown or not; returns the label texts seen.
  std::vector<std::string> expectCaptionsIn(const std::string& cc) {
    static const std::regex captionSprite(".*_(en|kr|jp)");
    std::vector<std::string> texts;
    host.engine().forEachObject([&](engine::GameObject& o) {
      if (o.destroyed()) return;
      if (auto* l = o.getComponent<engine::Label>(); l && testsupport::hasLetters(l->text())) {
        texts.push_back(l->text());
        EXPECT_TRUE(testsupport::writtenIn(l->text(), cc)) << o.name << ": \"" << l->text() << "\"";
        EXPECT_EQ(fonts_.missing(l->text()), "") << o.name << ": \"" << l->text() << "\"";
      }
      if (auto* s = o.getComponent<engine::Sprite>(); s && std::regex_match(s->spriteName(), captionSprite)) {
        EXPECT_TRUE(s->spriteName().ends_with("_" + cc)) << o.name << ": " << s->spriteName();
      }
    });
    return texts;
  }
  bool seen(const std::vector<std::string>& texts, const std::string& fragment) {
    for (const auto& t : texts)
      if (t.find(fragment) != std::string::npos) return true;
    return false;
  }
  engine::GameObject* card() { return host.engine().find("HouseAdvertCard"); }
  testsupport::ShippedFonts fonts_;
};

TEST_F(CaptionsByCountry, TitleAdvertsAndCrossPromotionSpeakTheCountrysLanguage) {
  ASSERT_TRUE(fonts_.loaded());
  struct Case {
    const char* country;
    const char* cc;
    const char* countdownDigitsWith;  // the countdown's unit, next to its number
  };
  for (const Case& c : {Case{"KR", "kr", "초"}, Case{"JP", "jp", "秒"}, Case{"US", "en", " s"}}) {
    SCOPED_TRACE(c.country);
    newRun();
    engine::Settings::set("device.platform", "android");
    engine::Settings::set("device.country", c.country);
    engine::Settings::set("ads.load_delay", "0.1");
    game::installHouseAdverts();
    // The game opens on the cross-promotion screen, before the title has started anything.
    ASSERT_TRUE(host.engine().loadSceneNow("MORE"));
    host.frames(3);
    EXPECT_GE(expectCaptionsIn(c.cc).size(), 2u) << "the heading and the badges";
    openTitle();
    host.advance(0.5);  // adverts and banners load
    ASSERT_EQ(game::Vars::countryCode, c.cc);
    ASSERT_NE(host.engine().find("HouseBanner"), nullptr) << "the title shows a banner";
    auto texts = expectCaptionsIn(c.cc);
    EXPECT_GE(texts.size(), 5u) << "the points panels' and the banner's labels at least";

    // A full-screen advert: its caption and countdown, then a rewarded one's last words.
    game::AdMobManager::Instance()->ShowInterstitialAd();
    host.frame();
    ASSERT_NE(card(), nullptr);
    EXPECT_TRUE(seen(expectCaptionsIn(c.cc), c.countdownDigitsWith));
    host.advance(game::kHouseInterstitialSeconds + 0.2);
    host.backKey();
    host.frames(2);
    ASSERT_EQ(card(), nullptr);
    host.advance(0.5);
    game::AdMobManager::Instance()->rewardAdsShow();
    host.frame();
    ASSERT_NE(card(), nullptr);
    const std::size_t during = expectCaptionsIn(c.cc).size();
    host.advance(game::kHouseRewardSeconds + 0.2);
    EXPECT_EQ(expectCaptionsIn(c.cc).size(), during) << "the reward's words replace the countdown";
    host.backKey();
    host.frames(2);

    // The cross-promotion screen.
    ASSERT_TRUE(host.engine().loadSceneNow("MORE"));
    host.frames(3);
    texts = expectCaptionsIn(c.cc);
    EXPECT_GE(texts.size(), 2u) << "the heading and the badges";
  }
}

// On the desktop the captions follow the locale's language, and the title's language control
// steps System, English, 한국어, 日本語: each press builds the title anew in its language, and the
// choice is kept for later runs.
TEST_F(CaptionsByCountry, DesktopFollowsTheLocalesLanguageAndThePlayersChoice) {
  ASSERT_TRUE(fonts_.loaded());
  testsupport::ScopedEnv env{{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
  for (const auto& [lang, cc] : {std::pair{"ko_KR.UTF-8", "kr"}, std::pair{"ja_JP.UTF-8", "jp"}}) {
    SCOPED_TRACE(lang);
    env.set("LANG", lang);
    newRun();
    ASSERT_TRUE(host.engine().loadSceneNow("MORE"));
    host.frames(3);
    EXPECT_GE(expectCaptionsIn(cc).size(), 2u);
    openTitle();
    ASSERT_EQ(game::Vars::countryCode, cc);
    expectCaptionsIn(cc);
  }

  // Korean locale; the control, clicked where it is drawn.
  env.set("LANG", "ko_KR.UTF-8");
  newRun();
  openTitle();
  auto press = [&] {
    engine::GameObject* b = manager().languageBtn.get();
    ASSERT_NE(b, nullptr);
    engine::Vec2 lo, hi;
    ASSERT_TRUE(engine::Focus::screenRect(*b, lo, hi));
    host.click((lo + hi) * 0.5f);
    host.frames(3);
  };
  for (const char* cc : {"en", "kr", "jp"}) {
    SCOPED_TRACE(cc);
    press();
    ASSERT_EQ(game::Vars::countryCode, cc);
    EXPECT_EQ(prefs().getString(game::language::KEY), cc);
    EXPECT_EQ(manager().tapBtn2->spriteName(), std::string("middle2_") + cc) << "the title built anew";
    expectCaptionsIn(cc);
    EXPECT_EQ(engine::Focus::current()->focused(), manager().languageBtn.get()) << "the control keeps the focus";
  }
  newRun();
  openTitle();
  EXPECT_EQ(game::Vars::countryCode, "jp") << "kept for a later run, whatever the locale";
  press();
  EXPECT_EQ(prefs().getString(game::language::KEY), "system");
  EXPECT_EQ(game::Vars::countryCode, "kr") << "back to the locale's";

}

}  // namespace
}  // namespace title_test
