// Gold and the shop panel: opening and closing, the rewarded advert from the clear panel, the
// item panel and the shop, the notifications of the advert manager, the back key.
#include "ads/scripted_network.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/play/shop_panel.h"
#include "play/level_fixture.h"
#include "support/ui_rect.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

class ShopTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    AdNetworks::install(network_, nullptr);  // before Init, which takes what is installed
    AdMobManager::Instance()->Init();
  }
  void TearDown() override {
    AdNetworks::clear();
    LevelTest::TearDown();
  }
  ads_test::ScriptedRewardedVideo& video() { return *network_->video; }
  // A video watched to its reward (or abandoned), closed, and the manager's 0.5 s passed.
  void watch(bool toTheEnd) {
    ASSERT_GT(video().shows, 0) << "no advert was shown";
    video().open();
    if (toTheEnd) video().reward();
    video().close();
    host_->advance(0.6);
  }
  // A 2 x 2 picture of the middle group painted to its first completion, an advert loaded: the
  // clear panel up.
  LevelManager& completeWithAnAdvertReady() {
    writePicture(1, solid(2, 2));
    LevelManager& m = open(1, 2);
    video().finishLoad();
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 2; ++y) tapCell(x, y);
    host_->advance(1.1);
    EXPECT_TRUE(shown(m.clearPanel));
    return m;
  }
  bool shown(const engine::ObjectRef& o) { return o.get() && o->activeSelf(); }
  Panel_shop& shop() { return *lm().shopPanel->getComponent<Panel_shop>(); }
  std::string itemPanelGold() {
    return lm().unpickPanel->findChild("myGoldTxt")->getComponent<engine::Label>()->text();
  }
  bool shopAdEnabled() {
    engine::Sprite* b = shop().adBtn.get();
    return b->alpha() == 1.f && b->gameObject().getComponent<engine::Collider>()->enabled();
  }
  bool shopAdDimmed() {
    engine::Sprite* b = shop().adBtn.get();
    return b->alpha() == 0.5f && !b->gameObject().getComponent<engine::Collider>()->enabled();
  }

  std::shared_ptr<ads_test::ScriptedFirstNetwork> network_ = std::make_shared<ads_test::ScriptedFirstNetwork>();
};

TEST_F(ShopTest, ShortOfGoldTheShopsAdvertPaysAndTheItemPanelComesBack) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  setGold(60);
  video().finishLoad();
  m.magicPenClick();
  EXPECT_EQ(m.magicPenPanelBg->height(), 435) << "an advert is ready: the row is there";
  EXPECT_TRUE(shown(m.adBtn));
  m.unpickYes();
  ASSERT_TRUE(m.shop.isShopOpen);
  EXPECT_TRUE(m.items.isUnpick);
  EXPECT_FALSE(shown(m.unpickPanel));
  EXPECT_TRUE(shown(m.itemLock));
  EXPECT_EQ(Vars::gold, 60);
  EXPECT_EQ(shop().myGold->text(), "60");
  EXPECT_EQ(shop().freeImg->spriteName(), "free_en");
  EXPECT_EQ(shop().watchImg->spriteName(), "watch_en");
  ASSERT_TRUE(shopAdEnabled());
  const std::string clearFigure = m.clearGold->text();

  tap(screenOf({0, -175}));  // the shop's watch control
  EXPECT_TRUE(shopAdDimmed());
  EXPECT_EQ(m.magicPenPanelBg->height(), 320);
  EXPECT_FALSE(shown(m.adBtn));
  EXPECT_EQ(m.shop.showAdType, 2);
  watch(true);
  EXPECT_EQ(Vars::gold, 110);
  EXPECT_EQ(storedGold(), 110);
  EXPECT_EQ(shop().myGold->text(), "110");
  EXPECT_EQ(itemPanelGold(), "110");
  EXPECT_EQ(m.clearGold->text(), clearFigure) << "only a clear panel advert touches its figure";
  EXPECT_EQ(m.completion.getGold, 0);

  tap(screenOf({240, 260}));  // close
  EXPECT_FALSE(m.shop.isShopOpen);
  EXPECT_FALSE(shown(m.shopPanel));
  EXPECT_TRUE(shown(m.unpickPanel)) << "the same item's panel is back";
  EXPECT_EQ(m.items.itemUseIdx, 1);
  tap(screenOf({135, -45}));  // yes
  EXPECT_FALSE(m.items.isUnpick);
  EXPECT_EQ(m.selectColor, 99);
  EXPECT_EQ(Vars::gold, 10);
  EXPECT_EQ(storedGold(), 10);
}

TEST_F(ShopTest, TheItemPanelsAdvertPaysFiftyAndLeavesTheClearPanelAlone) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  setGold(20);
  video().finishLoad();
  m.bombClick();
  ASSERT_TRUE(shown(m.adBtn)) << "the row came with the advert's load";
  tap(screenOf({0, -155}));
  EXPECT_FALSE(shown(m.adBtn));
  EXPECT_EQ(m.magicPenPanelBg->height(), 320);
  watch(true);
  EXPECT_EQ(Vars::gold, 70);
  EXPECT_EQ(itemPanelGold(), "70");
  EXPECT_EQ(m.completion.getGold, 0);
  EXPECT_TRUE(m.items.isUnpick) << "the panel stays up";
  // The next advert loads: the row comes back whichever item the panel shows.
  video().finishLoad();
  EXPECT_TRUE(shown(m.adBtn));
  EXPECT_EQ(m.magicPenPanelBg->height(), 435);
}

// An advert that loaded while the title was up told no game screen: the screen starts with the
// item panel's advert row as the advert stands, so the bomb's panel (which leaves the row as it is)
// neither offers a missing advert nor shows an empty band.
TEST_F(ShopTest, TheItemPanelsAdvertRowStartsAsTheAdvertStands) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready);
    writePicture(1, solid(4, 4));
    if (ready) video().finishLoad();
    LevelManager& m = open(1);
    m.bombClick();
    ASSERT_TRUE(shown(m.unpickPanel));
    EXPECT_EQ(shown(m.adBtn), ready);
    EXPECT_EQ(m.magicPenPanelBg->height(), ready ? 435 : 320);
    m.unpickCancel();
    if (ready) {
      m.showRewardAd();  // the advert is taken: the next screen finds none ready
      watch(true);
    }
  }
}

TEST_F(ShopTest, MagicPenWithoutAnAdvertReadyHasNoAdvertRow) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  m.adBtnEnable();
  m.magicPenClick();
  EXPECT_EQ(m.magicPenPanelBg->height(), 320);
  EXPECT_FALSE(shown(m.adBtn));
}

// A first completion with an advert ready shows the most at once: the picture, its replay and
// export (with where the export went), the gold won, the advert and the three ways on. None of them
// lies on another.
TEST_F(ShopTest, TheClearPanelsControlsDoNotLieOnOneAnother) {
  LevelManager& m = completeWithAnAdvertReady();
  ASSERT_TRUE(shown(m.showAdBtn));
  ASSERT_TRUE(m.clearGold->gameObject().activeSelf());
  m.exportTxt->setText("Saved in /home/someone/Pictures/Tessera");
  std::vector<engine::GameObject*> shownTogether;
  for (auto& child : m.clearPanel->transform.children())
    if (child->activeSelf() && child->getComponent<engine::Widget>() && child->name != "dim" && child->name != "card")
      shownTogether.push_back(child);
  ASSERT_GE(shownTogether.size(), 9u);
  for (std::size_t i = 0; i < shownTogether.size(); ++i)
    for (std::size_t j = i + 1; j < shownTogether.size(); ++j) {
      const testsupport::Rect a = testsupport::rectOf(*shownTogether[i]->getComponent<engine::Widget>());
      const testsupport::Rect b = testsupport::rectOf(*shownTogether[j]->getComponent<engine::Widget>());
      EXPECT_FALSE(a.overlaps(b)) << shownTogether[i]->name << " [" << a.b << ", " << a.t << "] and "
                                  << shownTogether[j]->name << " [" << b.b << ", " << b.t << "]";
    }
}

TEST_F(ShopTest, ClearPanelAdvertAddsFiftyToTheFigureOnce) {
  setGold(0);
  LevelManager& m = completeWithAnAdvertReady();
  ASSERT_TRUE(shown(m.showAdBtn));
  EXPECT_EQ(m.clearGold->text(), "+10");
  const testsupport::Rect ad = testsupport::rectOf(*m.showAdBtn->getComponent<engine::Widget>());
  tap(screenOf({(ad.l + ad.r) / 2, (ad.b + ad.t) / 2}));
  EXPECT_FALSE(shown(m.showAdBtn)) << "one advert per completion";
  EXPECT_EQ(m.shop.showAdType, 1);
  watch(true);
  EXPECT_EQ(m.clearGold->text(), "+60");
  EXPECT_EQ(Vars::gold, 60);
  EXPECT_EQ(storedGold(), 60);
  video().finishLoad();
  EXPECT_FALSE(shown(m.showAdBtn)) << "does not come back for this completion";
}

// Reads of the stored gold are clamped; the sums must be too, or a rich player's gold wraps round
// to a negative total.
TEST_F(ShopTest, GoldNearTheTopStaysAtTheTopThroughACompletionAndAnAdvert) {
  constexpr int kMost = 2147483647;
  writePicture(1, solid(2, 2));
  LevelManager& m = open(1, 2);
  setGold(kMost - 5);
  video().finishLoad();
  engine::LogCapture log;
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) tapCell(x, y);
  host_->advance(1.1);
  ASSERT_TRUE(shown(m.clearPanel));
  EXPECT_EQ(Vars::gold, kMost);
  EXPECT_EQ(storedGold(), kMost);
  EXPECT_TRUE(log.contains("gold: 2147483642 + 10 is outside 0..2147483647; 2147483647 is kept"));
  const testsupport::Rect ad = testsupport::rectOf(*m.showAdBtn->getComponent<engine::Widget>());
  tap(screenOf({(ad.l + ad.r) / 2, (ad.b + ad.t) / 2}));
  watch(true);
  EXPECT_EQ(Vars::gold, kMost);
  EXPECT_EQ(storedGold(), kMost);
  EXPECT_TRUE(log.contains("gold: 2147483647 + 50 is outside 0..2147483647; 2147483647 is kept"));
}

TEST_F(ShopTest, NoGoldWithoutTheRewardOrWithoutAnAdvert) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  setGold(30);
  // Nothing loaded: asking shows nothing and pays nothing.
  m.showAdShop();
  host_->advance(1);
  EXPECT_EQ(video().shows, 0);
  EXPECT_EQ(Vars::gold, 30);
  // Closed before the reward: "showAdCancel", ignored.
  video().finishLoad();
  m.openShop();
  shop().showAd();
  engine::LogCapture log;
  watch(false);
  EXPECT_EQ(Vars::gold, 30);
  EXPECT_FALSE(log.contains("getgold : ")) << "no reward handling at all";
}

TEST_F(ShopTest, ShopsAdvertControlShowsWhetherAnAdvertIsReadyWheneverTheShopIsUp) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  m.openShop();
  EXPECT_TRUE(shopAdDimmed()) << "nothing loaded when it first opened";
  video().finishLoad();
  EXPECT_TRUE(shopAdEnabled()) << "loaded while the shop is up";
  shop().showAd();
  EXPECT_TRUE(shopAdDimmed());
  watch(true);
  m.closeShopPanel();
  m.openShop();
  EXPECT_TRUE(shopAdDimmed()) << "the next advert has not loaded yet";
  m.closeShopPanel();
  video().finishLoad();  // while closed: "adBtnEnable" finds no shop
  m.openShop();
  EXPECT_TRUE(shopAdEnabled()) << "ready now, so offered now";
  shop().showAd();
  m.closeShopPanel();
  m.openShop();
  m.adBtnEnable();  // the screen's own handler does not touch the shop
  EXPECT_TRUE(shopAdDimmed());
}

TEST_F(ShopTest, AnAdvertReadyBeforeTheShopFirstOpensIsOffered) {
  writePicture(1, solid(4, 4));
  video().finishLoad();  // before the screen: its "adBtnEnable" reached no shop
  LevelManager& m = open(1);
  m.openShop();
  EXPECT_TRUE(shopAdEnabled());
}

TEST_F(ShopTest, BackKeyClosesTheShopAndBringsTheItemPanelBack) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  setGold(0);
  struct Case {
    bool fromItemPanel;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    if (c.fromItemPanel) {
      m.sprayClick();
      m.unpickYes();
    } else {
      tap(screenOf({250, 495}));  // the shop control
    }
    ASSERT_TRUE(m.shop.isShopOpen);
    host_->backKey();
    host_->frame();
    EXPECT_FALSE(m.shop.isShopOpen);
    EXPECT_FALSE(shown(m.shopPanel));
    EXPECT_EQ(m.items.isUnpick, c.fromItemPanel);
    EXPECT_EQ(shown(m.unpickPanel), c.fromItemPanel);
    EXPECT_FALSE(m.flow.isPause) << "the back key did one thing";
  }
  host_->backKey();
  host_->frame();
  EXPECT_FALSE(m.items.isUnpick) << "then the item panel";
  EXPECT_FALSE(shown(m.itemLock));
}

TEST_F(ShopTest, OpeningTheShopShowsTheGoldAndTheScreensLabel) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  setGold(345);
  m.openShop();
  EXPECT_EQ(m.myGold->text(), "345");
  EXPECT_EQ(shop().myGold->text(), "345");
  EXPECT_TRUE(m.shop.isShopOpen);
  m.pauseGame();
  EXPECT_FALSE(m.flow.isPause) << "no pause while the shop is up";
}

}  // namespace
}  // namespace game::testing
