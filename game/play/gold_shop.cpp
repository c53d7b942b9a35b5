// The gold part of the game screen (gold_shop.h): the labels, the shop's opening and closing, and
// the rewarded advert asked for from the clear panel, the item panel or the shop.
#include <string>

#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

void showAdvert() {
  if (AdMobManager* a = AdMobManager::Instance()) a->rewardAdsShow();
}

}  // namespace

void GoldShop::storeGold() {
  engine::prefs().setInt("gold", Vars::gold);
  if (auto* t = lm_.goldTxt.get()) t->setText(std::to_string(Vars::gold));
}

void GoldShop::openShop() {
  playSound("snd_btn");
  showShopPanel();
}

void GoldShop::showShopPanel() {
  isShopOpen = true;
  show(lm_.shopPanel);
  if (auto* s = lm_.shopPanel.get()) s->sendMessage("init");
  if (auto* g = lm_.myGold.get()) g->setText(std::to_string(Vars::gold));
}

void GoldShop::closeShopPanel() {
  playSound("snd_btn");
  isShopOpen = false;
  hide(lm_.shopPanel);
  // Opened for lack of gold: the same item's panel comes back, its lock still up.
  if (lm_.items.isUnpick) show(lm_.unpickPanel);
}

void GoldShop::setGold() {
  // A named notification: a closed shop is refreshed by its own "init" when it opens.
  if (auto* s = lm_.shopPanel.get(); s && s->activeInHierarchy()) s->sendMessage("setMyGold");
  if (auto* p = lm_.unpickPanel.get())
    if (auto* g = p->findChild("myGoldTxt"))
      if (auto* l = g->getComponent<engine::Label>()) l->setText(std::to_string(Vars::gold));
}

void GoldShop::showAdClear() {
  hide(lm_.showAdBtn);
  showAdType = 1;
  showAdvert();
}

void GoldShop::showRewardAd() {
  lm_.items.showAdvertRow(false);
  showAdShop();
}

void GoldShop::showAdShop() {
  showAdType = 2;
  showAdvert();
}

void GoldShop::showAdComplete() {
  engine::log("getgold : " + std::to_string(lm_.completion.getGold));
  if (showAdType == 1) {
    lm_.completion.getGold = Vars::goldSum(lm_.completion.getGold, LevelManager::AD_GOLD);
    if (auto* g = lm_.clearGold.get()) {
      g->gameObject().setActive(true);
      g->setText("+" + std::to_string(lm_.completion.getGold));
    }
  }
  Vars::addGold(LevelManager::AD_GOLD);
  storeGold();
  setGold();
}

void GoldShop::showAdCancel() {}

void GoldShop::adBtnEnable() { lm_.items.showAdvertRow(true); }

}  // namespace game
