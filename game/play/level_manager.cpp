// LevelManager's own code: the named handlers it answers to, and the screen's start-up. Its
// parts (level_manager.h) do the rest.
#include <string>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "game/ads/ad_mob_manager.h"
#include "game/board/object_pool.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/screen_shape.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"

namespace game {

namespace {

AdMobManager* ads() { return AdMobManager::Instance(); }

}  // namespace

LevelManager::LevelManager() {
  handles("colorMoveEnd", &LevelManager::colorMoveEnd);
  handles("zoomIn", &LevelManager::zoomIn);
  handles("zoomOut", &LevelManager::zoomOut);
  handles("zoomReset", &LevelManager::zoomReset);
  handles("touchReset", &LevelManager::touchReset);
  handles("loadImg", &LevelManager::loadImg);
  handles("clear", &LevelManager::clear);
  handles("saveTexture", &LevelManager::saveTexture);
  handles("autosave", &LevelManager::autosave);
  handles("resetPixel", &LevelManager::resetPixel);
  handles("undo", &LevelManager::undoStep);
  handles("redo", &LevelManager::redoStep);
  handles("showImg", &LevelManager::showImg);
  handles("replayTimelapse", &LevelManager::replayTimelapse);
  handles("exportPicture", &LevelManager::exportPicture);
  handles("hideImg", &LevelManager::hideImg);
  handles("pauseGame", &LevelManager::pauseGame);
  handles("resumeGame", &LevelManager::resumeGame);
  handles("replayGame", &LevelManager::replayGame);
  handles("askReplay", &LevelManager::askReplay);
  handles("restartNo", &LevelManager::restartNo);
  handles("nextGame", &LevelManager::nextGame);
  handles("next", &LevelManager::next);
  handles("reviewYesClick", &LevelManager::reviewYesClick);
  handles("reviewNoClick", &LevelManager::reviewNoClick);
  handles("home", &LevelManager::home);
  handles("toggleFullscreen", &LevelManager::toggleFullscreen);
  handles("backToMenu", &LevelManager::backToMenu);
  handles("magicPenClick", &LevelManager::magicPenClick);
  handles("bombClick", &LevelManager::bombClick);
  handles("sprayClick", &LevelManager::sprayClick);
  handles("unpickYes", &LevelManager::unpickYes);
  handles("unpickCancel", &LevelManager::unpickCancel);
  handles("magicCancel", &LevelManager::magicCancel);
  handles("setBomb", &LevelManager::setBomb);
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

void LevelManager::onEnable() {
  completion.correctCount = 0;
}

void LevelManager::start() {
  if (Vars::screenWid == 0) {
    Vars::screenWid = 1.7777778f / (static_cast<float>(engine::Screen::height()) / static_cast<float>(engine::Screen::width()));
    playSound("snd_btn");  // reaching the sound player makes it, and with it the cell pool
    Vars::init();
    if (auto* a = ads()) a->Init();
    Vars::selectLevel = 500;
  }
  Vars::manager = this;
  if (!Vars::pool) {
    // The title screen or the first sound makes the pool; a screen opened without either makes it here.
    AudioManager::Instance();
  }
  if (ObjectPool* pool = Vars::pool.get()) {
    pool->init();
    pool->parent = parent.get();
  } else {
    engine::log("LevelManager: no cell pool; the board cannot be built");
  }
  hide(loadingPanel);
  hide(savePanel);
  hide(reviewPanel);
  hide(shopPanel);
  if (auto* a = ads()) a->bannerShow_1();
  flow.setLocale();
  applyLayout(screenWidth());
  for (const auto* panel : {&pausePanel, &clearPanel})
    if (auto* p = panel->get()) {
      p->transform.localPosition = {0, 0, 0};
      p->setActive(false);
    }
  hide(unpickPanel);
  // An advert that loaded before this screen existed sent its notice to nobody: the item panel's
  // advert row starts as the advert stands, not as an empty band or a missing row.
  AdMobManager* a = ads();
  items.showAdvertRow(a && a->isRewardAdsReady());
  hide(magicBomb);
  hide(itemLock);
  if (auto* t = goldTxt.get()) t->setText(std::to_string(Vars::gold));
  invoke("autosave", AUTOSAVE_TICK, AUTOSAVE_TICK);
  loadImg();
}

void LevelManager::onApplicationPause(bool paused) {
  if (!paused) return;
  completion.saveTexture();
  clock.flush();
}

}  // namespace game
