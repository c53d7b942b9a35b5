/*
 * Drives rewarded videos, interstitials and banners through AdMobManager on a headless host, with
 * time moved on by host.advance. The fixture installs the house adverts first; a test then calls
 * started(), which sets the platform and runs Init, and from there loads take the delay set in
 * SetUp. Callbacks to the screen land by name in record, which tests compare in order and clear
 * between phases. A clickable control beneath the card counts the clicks that reach the game.
 */
#include "game/ads/house_adverts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/renderer.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/state/vars.h"

namespace {

using game::AdMobManager;
using game::Vars;

// Takes the place of the game screen: each handler is registered under the string a message names
// and appends that same string, so record shows both which callbacks came and their order. The
// vector belongs to the fixture.
class ScreenStandIn : public engine::Behaviour {
 public:
  explicit ScreenStandIn(std::vector<std::string>* record) : record_(record) {
    handles("adBtnEnable", &ScreenStandIn::adBtnEnable);
    handles("showAdComplete", &ScreenStandIn::showAdComplete);
    handles("showAdCancel", &ScreenStandIn::showAdCancel);
    handles("pauseGame", &ScreenStandIn::pauseGame);
  }
  void adBtnEnable() { record_->push_back("adBtnEnable"); }
  void showAdComplete() { record_->push_back("showAdComplete"); }
  void showAdCancel() { record_->push_back("showAdCancel"); }
  void pauseGame() { record_->push_back("pauseGame"); }

 private:
  std::vector<std::string>* record_;
};

class HouseAdvertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vars::reset();
    engine::Settings::clear();
    // The steps in the tests are chosen around this delay: 0.6 s is too early for a load, 0.9 s is
    // past it.
    engine::Settings::set("ads.load_delay", "0.8");
    game::installHouseAdverts();
    host.engine().createObject("LevelManager")->addComponent<ScreenStandIn>(&record);
    // The screen below: a UI camera with its touch router and a control in the middle.
    engine::GameObject* ui = host.engine().createObject("UI Root");
    // Depth 10 puts this camera below the card's, which has depth 100.
    ui->addComponent<engine::Camera>()->depth = 10;
    ui->addComponent<engine::UiInput>();
    // With no offset the control is centred on screen (360, 640), so its 200 by 200 area takes the
    // clicks the tests send there.
    engine::GameObject* control = host.engine().createObject("GameControl", ui);
    control->addComponent<engine::Sprite>()->setSize(200, 200);
    control->addComponent<engine::Collider>();
    control->addComponent<engine::ClickListener>()->click = [this] { ++gameClicks; };
  }
  // Networks, settings and Vars are static state, so what is left here would carry over into the
  // next test.
  void TearDown() override {
    game::AdNetworks::clear();
    engine::Settings::clear();
    Vars::reset();
  }
  // The platform has to be set before Init, since it decides which adverts a test gets; a test
  // that changes other settings does so before calling this.
  AdMobManager& started(const char* platform) {
    engine::Settings::set("device.platform", platform);
    AdMobManager* m = AdMobManager::Instance();
    m->Init();
    return *m;
  }
  engine::GameObject* card() { return host.engine().find("HouseAdvertCard"); }
  std::string countdownText() {
    engine::GameObject* c = card();
    // A missing card gives a text that no expectation matches, so the test fails with a readable
    // message instead of following a null pointer.
    return c ? c->findChild("Countdown")->getComponent<engine::Label>()->text() : "<no card>";
  }
  // Clicks where the card's close control sits (UI units (270, 540): screen (630, 1180)); true if
  // the card went away.
  bool clickClose() {
    // Without this check a card that was never up would count as closed.
    if (!card()) return false;
    host.click({630, 1180});
    host.frame();
    return card() == nullptr;
  }
  // The visible banner strips by size.
  std::vector<float> shownBannerHeights() {
    // One entry per visible banner, so comparing with a single-element vector also proves that no
    // second banner is up.
    std::vector<float> out;
    host.engine().forEachObject([&](engine::GameObject& o) {
      if (o.name == "HouseBanner" && o.activeInHierarchy() && !o.destroyed())
        out.push_back(o.findChild("Strip")->getComponent<engine::Sprite>()->height());
    });
    return out;
  }

  engine::HeadlessHost host;
  std::vector<std::string> record;
  int gameClicks = 0;
};

TEST_F(HouseAdvertsTest, OnLinuxARewardedVideoCanBeWatchedToItsEndAndClosed) {
  AdMobManager& m = started("linux");
  host.advance(0.6);
  EXPECT_FALSE(m.isRewardAdsReady()) << "loads take ads.load_delay";
  host.advance(0.3);
  ASSERT_TRUE(m.isRewardAdsReady());
  EXPECT_EQ(record, std::vector<std::string>{"adBtnEnable"});
  // Well past the load delay, so the missing banners and interstitial are not merely still
  // loading.
  host.advance(2);
  EXPECT_TRUE(shownBannerHeights().empty()) << "no banners on the desktop profile";
  EXPECT_FALSE(m.IsInterstisialsAdReady) << "no interstitial on the desktop profile";

  m.rewardAdsShow();
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->getComponent<engine::Camera>()->depth, 100);
  EXPECT_NE(card()->findChild("Backdrop")->getComponent<engine::Collider>(), nullptr);
  auto* picture = card()->findChild("Picture");
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->getComponent<engine::TextureWidget>()->texture()->pointFilter);
  EXPECT_EQ(card()->findChild("Caption")->getComponent<engine::Label>()->text(), "House advert");
  EXPECT_EQ(countdownText(), "Reward in 5 s");
  EXPECT_FALSE(clickClose()) << "no close control during the countdown";
  host.click({360, 640});
  EXPECT_EQ(gameClicks, 0) << "the card keeps clicks from the game below";
  // 2.5 of the 5 seconds remain, and the caption rounds up to 3.
  host.advance(2.5);
  EXPECT_EQ(countdownText(), "Reward in 3 s");
  EXPECT_FALSE(m.completedAd);
  // 2.5 + 2.6 = 5.1 s, just past the end of the countdown.
  host.advance(2.6);
  EXPECT_TRUE(m.completedAd) << "the reward comes when the countdown ends";
  EXPECT_EQ(countdownText(), "Reward earned");

  record.clear();
  ASSERT_TRUE(clickClose());
  EXPECT_EQ(card(), nullptr);
  // Still short of the 0.8 s load, so closing has reported completion but no adBtnEnable for the
  // next video may be recorded yet.
  host.advance(0.6);
  EXPECT_EQ(record, (std::vector<std::string>{"showAdComplete"}));
  host.advance(0.3);
  EXPECT_TRUE(m.isRewardAdsReady()) << "the next video has loaded";
  host.click({360, 640});
  EXPECT_EQ(gameClicks, 1) << "the game gets its clicks back";
}

// What the card covers stays covered: a bright control of the screen below does not show through.
TEST_F(HouseAdvertsTest, TheCardIsOpaqueOverTheScreenBelow) {
  engine::GameObject* bright = host.engine().createObject("Bright", host.engine().find("UI Root"));
  // 500 units below the centre is screen y 640 - 500 = 140, the pixel read below.
  bright->transform.localPosition = {0, -500, 0};
  auto* s = bright->addComponent<engine::Sprite>();
  s->setSpriteName("white");
  s->setSize(300, 100);
  AdMobManager& m = started("linux");
  host.advance(1);
  ASSERT_TRUE(m.isRewardAdsReady());
  auto renderer = engine::Renderer::createHeadless();
  renderer->render(host.engine());
  // Proves that the control really is drawn at that pixel; otherwise the comparison after the card
  // opens would show nothing.
  ASSERT_GT(renderer->readPixels()->getPixel(360, 140).r, 0.9f) << "the control below, before the card";
  m.rewardAdsShow();
  host.frame();
  renderer->render(host.engine());
  const engine::Color p = renderer->readPixels()->getPixel(360, 140);
  // Any white showing through would lift the channels: a backdrop value of 0.2 at 90% opacity
  // would read 0.9 * 0.2 + 0.1 = 0.28, far outside the 0.01 tolerance.
  const engine::Color backdrop = card()->findChild("Backdrop")->getComponent<engine::Sprite>()->color();
  EXPECT_NEAR(p.r, backdrop.r, 0.01f);
  EXPECT_NEAR(p.g, backdrop.g, 0.01f);
  EXPECT_NEAR(p.b, backdrop.b, 0.01f);
}

TEST_F(HouseAdvertsTest, OnAndroidBothNetworksServeAndBannersAreStripsAtTheTop) {
  AdMobManager& m = started("android");
  EXPECT_TRUE(shownBannerHeights().empty()) << "a banner appears once loaded";
  host.advance(0.9);
  // Drops the callbacks from the first loads, so the later checks see just what showing, pausing
  // and closing send.
  record.clear();
  EXPECT_EQ(shownBannerHeights(), std::vector<float>{50});
  // The large banner replaces the small strip rather than joining it.
  m.bannerShow_2();
  EXPECT_EQ(shownBannerHeights(), std::vector<float>{250});
  EXPECT_TRUE(m.isFB_InterstitialAd);
  EXPECT_TRUE(m.isFB_Reward);

  m.ShowInterstitialAd();
  host.frame();
  EXPECT_TRUE(shownBannerHeights().empty());
  EXPECT_EQ(countdownText(), "Close in 3 s");
  EXPECT_FALSE(Vars::isShowAd) << "the second network's interstitial";
  host.advance(3.1);
  ASSERT_TRUE(clickClose());
  // Closing brings back the small strip, although the large one was up when the interstitial
  // opened.
  EXPECT_EQ(shownBannerHeights(), std::vector<float>{50});

  // Its replacement is still loading, so the first network's interstitial comes next; while it
  // is up, sending the app away does not pause the game.
  m.ShowInterstitialAd();
  ASSERT_NE(card(), nullptr);
  EXPECT_TRUE(Vars::isShowAd);
  // isShowAd is what differs from the video case further down, where the same call does record
  // pauseGame.
  host.appPause(true);
  EXPECT_TRUE(record.empty());
  // Runs out the 3 s countdown, and also gives the second network's replacement time to load.
  host.advance(3.1);
  ASSERT_TRUE(clickClose());
  host.frame();
  EXPECT_FALSE(Vars::isShowAd);
  EXPECT_EQ(shownBannerHeights(), std::vector<float>{50});

  // With the second network's video up, it does.
  m.rewardAdsShow();
  host.appPause(true);
  EXPECT_EQ(record, std::vector<std::string>{"pauseGame"});
  host.advance(5.1);
  record.clear();
  ASSERT_TRUE(clickClose());
  host.advance(0.9);
  EXPECT_EQ(record, (std::vector<std::string>{"showAdComplete", "adBtnEnable"}))
      << "watched, then the replacement loaded";
}

TEST_F(HouseAdvertsTest, FailingLoadsGoDownTheFailurePaths) {
  // Set before started(), because Init begins the loads; the log capture is in place by then too,
  // so it sees their messages.
  engine::Settings::set("ads.fail_loads", "1");
  engine::LogCapture log;
  AdMobManager& m = started("android");
  host.advance(0.9);
  EXPECT_FALSE(m.isRewardAdsReady());
  EXPECT_TRUE(m.IsInterstisialsAdReady) << "a failed load counts as finished";
  EXPECT_TRUE(log.contains("reward load failed"));
  EXPECT_TRUE(log.contains("Interstitial ad failed to load with error: "));
  EXPECT_TRUE(shownBannerHeights().empty());
  // The ready flag is true with no advert behind it, so this call must cope with having nothing to
  // show.
  m.ShowInterstitialAd();
  EXPECT_EQ(card(), nullptr);
  EXPECT_TRUE(record.empty());
}

}  // namespace
