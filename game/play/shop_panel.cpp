#include "game/play/shop_panel.h"

#include <string>

#include "engine/ui/interaction.h"
#include "game/ads/ad_mob_manager.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"

namespace game {

Panel_shop::Panel_shop() {
  handles("init", &Panel_shop::init);
  handles("setMyGold", &Panel_shop::setMyGold);
  handles("adBtnEnable", &Panel_shop::adBtnEnable);
  handles("showAd", &Panel_shop::showAd);
}

void Panel_shop::init() {
  if (auto* f = freeImg.get()) {
    f->setSpriteName("free_" + Vars::countryCode);
    f->makePixelPerfect();
  }
  if (auto* w = watchImg.get()) w->setSpriteName("watch_" + Vars::countryCode);
  if (auto* g = goldImg.get()) {
    g->setSpriteName("gold_" + Vars::countryCode);
    g->makePixelPerfect();
    // A long caption (Japanese) is scaled down rather than run into the coin or off the card.
    if (g->width() > GOLD_CAPTION_MAX) g->setSize(GOLD_CAPTION_MAX, g->height() * GOLD_CAPTION_MAX / g->width());
  }
  // "adBtnEnable" reaches only a shop that is up, so one that loaded while the shop was closed
  // (or before this screen opened) is learnt here, and a control lit for an advert since shown
  // goes dim until the next one is ready.
  AdMobManager* ads = AdMobManager::Instance();
  setAdBtn(ads && ads->isRewardAdsReady());
  setMyGold();
}

void Panel_shop::setMyGold() {
  if (auto* l = myGold.get()) l->setText(std::to_string(Vars::gold));
}

void Panel_shop::setAdBtn(bool on) {
  engine::Sprite* b = adBtn.get();
  if (!b) return;
  b->setAlpha(on ? 1.f : 0.5f);
  if (auto* c = b->gameObject().getComponent<engine::Collider>()) c->setEnabled(on);
}

void Panel_shop::adBtnEnable() { setAdBtn(true); }

void Panel_shop::showAd() {
  setAdBtn(false);
  if (auto* m = manager.get()) m->showRewardAd();
}

}  // namespace game
