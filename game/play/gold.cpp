// Gold on the game screen: the labels, the shop's opening and closing, and the rewarded advert
// asked for from the clear panel, the item panel or the shop, paid when it reports its reward.
#include <string>

#include "engine/io/kv_store.h"
#include "engine/io/log.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"

namespace game {

namespace {

void showAdvert() {
  if (AdMobManager* a = AdMobManager::Instance()) a->rewardAdsShow();
}

}  // namespace

void LevelManager::declareGoldHandlers() {
  handles("openShop", &LevelManager::openShop);
  handles("showShopPanel", &LevelManager::showShopPanel);
  handles("closeShopPanel", &LevelManager::closeShopPanel);
  handles("setGold", &LevelManager::setGold);
  handles("showAdClear", &LevelManager::showAdClear);
  handles("showRewardAd", &LevelManager::showRewardAd);
  handles("showAdShop", &LevelManager::showAdShop);
  handles("showAdComplete", &LevelManager::showAdComplete);
  handles("showAdCancel", &LevelManager::showAdCancel);
  handles("adBtnEnable", &LevelManager::adBtnEnable);
}

void LevelManager::storeGold() {
  engine::Engine::current().prefs().setInt("gold", Vars::gold);
  if (auto* t = goldTxt.get()) t->setText(std::to_string(Vars::gold));
}

void LevelManager::openShop() {
  playSound("snd_btn");
  showShopPanel();
}

void LevelManager::showShopPanel() {
  isShopOpen = true;
  show(shopPanel);
  if (auto* s = shopPanel.get()) s->sendMessage("init");
  if (auto* g = myGold.get()) g->setText(std::to_string(Vars::gold));
}

void LevelManager::closeShopPanel() {
  playSound("snd_btn");
  isShopOpen = false;
  hide(shopPanel);
  // Opened for lack of gold: the same item's panel comes back, its lock still up.
  if (isUnpick) show(unpickPanel);
}

void LevelManager::setGold() {
  // A named notification: a closed shop is refreshed by its own "init" when it opens.
  if (auto* s = shopPanel.get(); s && s->activeInHierarchy()) s->sendMessage("setMyGold");
  if (auto* p = unpickPanel.get())
    if (auto* g = p->findChild("myGoldTxt"))
      if (auto* l = g->getComponent<engine::Label>()) l->setText(std::to_string(Vars::gold));
}

void LevelManager::showAdClear() {
  hide(showAdBtn);
  showAdType = 1;
  showAdvert();
}

void LevelManager::showRewardAd() {
  showAdvertRow(false);
  showAdShop();
}

void LevelManager::showAdShop() {
  showAdType = 2;
  showAdvert();
}

void LevelManager::showAdComplete() {
  engine::log("getgold : " + std::to_string(getGold));
  if (showAdType == 1) {
    getGold += AD_GOLD;
    if (auto* g = clearGold.get()) {
      g->gameObject().setActive(true);
      g->setText("+" + std::to_string(getGold));
    }
  }
  Vars::gold += AD_GOLD;
  storeGold();
  setGold();
}

void LevelManager::showAdCancel() {}

void LevelManager::adBtnEnable() { showAdvertRow(true); }

}  // namespace game
