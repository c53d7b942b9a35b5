// The back key while a house advert is up, on the real screens below it: it belongs to the
// advert (nothing until the close control shows, then it closes the advert), never to the screen.
#include "engine/io/settings.h"
#include "game/ads/ad_mob_manager.h"
#include "game/ads/house_adverts.h"
#include "game/play/shop_panel.h"
#include "play/level_fixture.h"
#include "title/title_fixture.h"

namespace {

// Looked up anew each time, because the card exists only while an advert is up; null means there
// is none.
engine::GameObject* card() { return engine::Engine::current().find("HouseAdvertCard"); }
// False when there is no card, when the card has no close control, and while that control is still
// hidden.
bool closeShows() {
  engine::GameObject* c = card();
  engine::GameObject* x = c ? c->findChild("Close") : nullptr;
  return x && x->activeSelf();
}

// The short delay and the networks must be in place before Init, which starts the loads.
void startAdverts() {
  engine::Settings::set("ads.load_delay", "0.1");
  game::installHouseAdverts();
  game::AdMobManager::Instance()->Init();
}
// Also erases the platform, which only the title fixture below sets.
void stopAdverts() {
  game::AdNetworks::clear();
  engine::Settings::erase("ads.load_delay");
  engine::Settings::erase("device.platform");
}

}  // namespace

namespace game::testing {
namespace {

class GameScreenAdvertBackKey : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    startAdverts();
  }
  void TearDown() override {
    stopAdverts();
    LevelTest::TearDown();
  }
};

TEST_F(GameScreenAdvertBackKey, BelongsToTheAdvertNotToTheShopOrThePausePanel) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  host_->advance(0.3);  // the rewarded video loads
  m.openShop();
  m.shopPanel->getComponent<Panel_shop>()->showAd();
  host_->frame();
  ASSERT_NE(card(), nullptr);

  // Pressed while the advert still holds its close control back. The press must be swallowed, not
  // passed on to the open shop.
  host_->backKey();
  host_->frame();
  EXPECT_NE(card(), nullptr) << "nothing before the close control shows";
  EXPECT_TRUE(m.shop.isShopOpen);
  EXPECT_FALSE(m.flow.isPause);

  // Waits out the reward time with a small margin, so the close control is sure to be there.
  host_->advance(kHouseRewardSeconds + 0.2);
  ASSERT_TRUE(closeShows());
  host_->backKey();
  host_->frame();
  EXPECT_EQ(card(), nullptr) << "then it closes the advert";
  EXPECT_TRUE(m.shop.isShopOpen) << "and only the advert";
  EXPECT_FALSE(m.flow.isPause);
  EXPECT_FALSE(m.pausePanel->activeSelf());

  // A few frames part this press from the one that closed the advert, so it counts as a new one.
  host_->frames(3);
  host_->backKey();
  host_->frame();
  EXPECT_FALSE(m.shop.isShopOpen) << "with the advert gone the screen has its back key again";
}

}  // namespace
}  // namespace game::testing

namespace title_test {
namespace {

class TitleAdvertBackKey : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    engine::Settings::set("device.platform", "android");  // every house advert kind loads
    startAdverts();
  }
  void TearDown() override {
    stopAdverts();
    TitleTest::TearDown();
  }
};

TEST_F(TitleAdvertBackKey, NeitherOpensTheExitPanelNorLeavesTheCrossPromotionScreen) {
  game::StageManager& sm = openTitle();
  // Longer than the 0.1 second load delay, so the interstitial is ready to show.
  host.advance(0.3);
  game::AdMobManager::Instance()->ShowInterstitialAd();
  host.frame();
  ASSERT_NE(card(), nullptr);
  host.backKey();
  host.frame();
  EXPECT_NE(card(), nullptr);
  EXPECT_FALSE(sm.isExit);
  host.advance(game::kHouseInterstitialSeconds + 0.2);
  ASSERT_TRUE(closeShows());
  host.backKey();
  host.frame();
  EXPECT_EQ(card(), nullptr);
  EXPECT_FALSE(sm.isExit) << "the press that closed the advert is not the screen's too";

  // The second half repeats the check with a rewarded video on a screen that the back key would
  // leave.
  ASSERT_TRUE(host.engine().loadSceneNow("MORE"));
  host.advance(0.5);
  game::AdMobManager::Instance()->rewardAdsShow();
  host.frame();
  ASSERT_NE(card(), nullptr);
  // Two presses in separate frames, in case the first is swallowed and a second gets through.
  for (int i = 0; i < 2; ++i) {
    host.backKey();
    host.frame();
  }
  EXPECT_NE(host.engine().find("MoreManager"), nullptr) << "still on the cross-promotion screen";
  host.advance(game::kHouseRewardSeconds + 0.2);
  // This press closes the advert, and the extra frame would let a scene change show if the screen
  // had taken the key as well.
  host.backKey();
  host.frames(2);
  EXPECT_EQ(card(), nullptr);
  EXPECT_NE(host.engine().find("MoreManager"), nullptr);
}

}  // namespace
}  // namespace title_test
