// The screen flow part of the game screen (screen_flow.h): pause, replay, next picture with the
// review prompt and interstitial pacing, the way home, captions by language.
#include <algorithm>

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/platform/device.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/board/object_pool.h"
#include "game/board/pixel.h"
#include "game/services/confirm_panel.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/screen_shape.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

AdMobManager* ads() { return AdMobManager::Instance(); }

void localise(const engine::ComponentRef<engine::Sprite>& s, const std::string& prefix) {
  if (auto* sp = s.get()) {
    sp->setSpriteName(prefix + Vars::countryCode);
    sp->makePixelPerfect();
  }
}

}  // namespace

void ScreenFlow::toggleFullscreen() {
  playSound("snd_btn");
  game::toggleFullscreen();
}

void ScreenFlow::pauseGame() {
  if (!lm_.isStart || isRestart || lm_.shop.isShopOpen || lm_.items.isBomb || lm_.items.isUnpick) return;
  playSound("snd_btn");
  if (auto* a = ads()) a->bannerShow_2();
  isPause = true;
  show(lm_.pausePanel);
}

void ScreenFlow::resumeGame() {
  playSound("snd_btn");
  if (auto* a = ads()) a->ShowInterstitialAd();
  hide(lm_.pausePanel);
  lm_.invoke("touchReset", 0.3);
}

void ScreenFlow::askReplay() {
  engine::GameObject* clear = lm_.clearPanel.get();
  engine::GameObject* over = clear && clear->activeSelf() ? clear : lm_.pausePanel.get();
  if (!over) return;
  engine::ComponentRef<LevelManager> self(&lm_);
  ConfirmPanel::restartQuestion(*over).ask([self] {
    if (auto* m = self.get()) m->flow.replayGame();
  });
}

void ScreenFlow::restartNo() {
  if (ConfirmPanel* q = ConfirmPanel::shown()) q->no();
}

void ScreenFlow::replayGame() {
  hide(lm_.itemLock);
  lm_.items.isUnpick = false;
  lm_.items.isBomb = false;
  hide(lm_.magicBomb);
  // A countdown or a spray still running belongs to the board being thrown away; one that has
  // painted nothing yet gives its price back.
  lm_.stopRoutine("timerCount");
  lm_.stopRoutine("magicSpray");
  lm_.items.settleOnLeaving(true);
  if (lm_.penActive()) lm_.items.magicCancel();  // the new board starts with its first colour, not a pen
  lm_.cancelInvoke("setBomb");
  if (auto* c = lm_.countTxt.get()) c->gameObject().setActive(false);
  playSound("snd_btn");
  auto& folder = engine::dataFolder();
  if (folder.exists(lm_.path)) folder.remove(lm_.path);
  lm_.completion.dropUnsaved();  // the painting is gone on purpose: no autosave brings it back
  hide(lm_.pausePanel);
  hide(lm_.clearPanel);
  show(lm_.loadingPanel);
  lm_.invoke("touchReset", 0.3);
  lm_.handBoardBack();
  if (skipInterstitialForSmallPicture()) return;
  auto& prefs = engine::prefs();
  Vars::playTime = 0;
  lm_.loadImg();
  if (auto* a = ads()) a->ShowInterstitialAd();
  prefs.setInt("playTime", Vars::playTime);
}

// Small pictures get an interstitial every second time only: the other time the board is loaded
// at once under the top banner. True when it did that.
bool ScreenFlow::skipInterstitialForSmallPicture() {
  if (Vars::tapNum != 1) return false;
  ++Vars::playTime;
  if (Vars::playTime >= 2) return false;
  if (auto* a = ads()) a->bannerShow_1();
  lm_.loadImg();
  engine::prefs().setInt("playTime", Vars::playTime);
  return true;
}

void ScreenFlow::nextGame() {
  std::int32_t selectNum = 0;
  const std::vector<std::int32_t>* list = nullptr;
  switch (Vars::tapNum) {
    case 1: list = &Vars::smallList; selectNum = Vars::smallSelectNum; break;
    case 2: list = &Vars::middleList; selectNum = Vars::middleSelectNum; break;
    case 3: list = &Vars::largeList; selectNum = Vars::largeSelectNum; break;
    default: break;
  }
  std::int32_t nextLevel = Vars::selectLevel + 1;
  if (list && !list->empty()) {
    // A picture missing from its group goes on to the group's first. A group's last picture has
    // no next one (its control is off): a call that comes anyway changes nothing.
    auto it = std::find(list->begin(), list->end(), selectNum);
    auto nextIt = it == list->end() ? list->begin() : it + 1;
    if (nextIt == list->end()) {
      engine::log("nextGame: picture " + std::to_string(selectNum + 1) + " is the last of its group");
      return;
    }
    nextLevel = Vars::numberAt(*nextIt);
  }
  playSound("snd_btn");
  lm_.isStart = false;
  lm_.cameraSize = 1;
  Vars::selectLevel = nextLevel;
  lm_.invoke("touchReset", 0.3);
  hide(lm_.clearPanel);
  lm_.handBoardBack();
  auto& prefs = engine::prefs();
  const std::int32_t r = prefs.getInt("review");
  prefs.setInt("review", r + 1);
  if (r == 4 || r == 19) {
    showReview();
    return;
  }
  show(lm_.loadingPanel);
  lm_.invoke("next", 0.1);
}

void ScreenFlow::showReview() {
  if (engine::prefs().getInt("isShowReview") > 0) {
    show(lm_.loadingPanel);
    lm_.invoke("next", 0.1);
    return;
  }
  isreview = true;
  show(lm_.reviewPanel);
}

std::string ScreenFlow::storeAddress() {
  return engine::Device::storePage(engine::Settings::get("app.package_id", "com.tarnwick.tessera"));
}

void ScreenFlow::reviewYesClick() {
  engine::prefs().setInt("isShowReview", 1);
  playSound("snd_btn");
  isreview = false;
  hide(lm_.reviewPanel);
  if (!engine::Device::openAddress(storeAddress())) engine::log("review: the store page could not be opened");
  show(lm_.loadingPanel);
  lm_.invoke("next", 0.1);
}

void ScreenFlow::reviewNoClick() {
  playSound("snd_btn");
  isreview = false;
  hide(lm_.reviewPanel);
  show(lm_.loadingPanel);
  lm_.invoke("next", 0.1);
}

void ScreenFlow::next() {
  if (skipInterstitialForSmallPicture()) return;
  auto& prefs = engine::prefs();
  if (auto* a = ads()) a->ShowInterstitialAd();
  Vars::playTime = 0;
  lm_.invoke("loadImg", 0.3);
  prefs.setInt("playTime", Vars::playTime);
}

void ScreenFlow::home() {
  playSound("snd_btn");
  lm_.completion.saveTexture();
  backToMenu();
}

void ScreenFlow::backToMenu() {
  lm_.stopRoutine("magicSpray");
  lm_.items.settleOnLeaving(false);
  lm_.handBoardBack();
  if (auto* a = ads()) a->ShowInterstitialAd();
  show(lm_.savePanel);
  engine::Engine::current().loadScene("MAIN");
}

void ScreenFlow::setLocale() {
  static const std::pair<engine::ComponentRef<engine::Sprite> LevelManager::*, const char*> table[] = {
      {&LevelManager::titleImg, "title_"},
      {&LevelManager::pauseImg, "pause_"},
      {&LevelManager::backImg, "home_"},
      {&LevelManager::continueImg, "continue_"},
      {&LevelManager::renewImg, "renew_"},
      {&LevelManager::clearImg, "clear_"},
      {&LevelManager::back2Img, "home_"},
      {&LevelManager::renew2Img, "renew_"},
      {&LevelManager::nextImg, "next_"},
      {&LevelManager::magicTitleImg, "magicpencil_"},
      {&LevelManager::magicScriptImg, "magicpencil_howto_"},
      {&LevelManager::magicCancelImg, "cancel_"},
      {&LevelManager::magicWatchImg, "yes_"},
      {&LevelManager::reviewTitleImg, "review01_"},
      {&LevelManager::reviewScriptImg, "review02_"},
      {&LevelManager::reviewYesImg, "yes_"},
      {&LevelManager::reviewNoImg, "no_"},
      {&LevelManager::goldImg, "gold_"},
      {&LevelManager::showAdTxtImg, "watchad_"},
      {&LevelManager::shopBtnImg, "shop_"},
  };
  for (const auto& [field, prefix] : table) localise(lm_.*field, prefix);
  // The item panel's advert control is its caption.
  if (auto* o = lm_.adBtn.get()) {
    if (auto* s = o->getComponent<engine::Sprite>()) {
      s->setSpriteName("watchad_" + Vars::countryCode);
      s->makePixelPerfect();
    }
  }
  // A long gold caption (Japanese) is scaled down rather than run into the amount or off the card.
  if (auto* g = lm_.goldImg.get(); g && g->width() > LevelManager::GOLD_CAPTION_MAX)
    g->setSize(LevelManager::GOLD_CAPTION_MAX, g->height() * LevelManager::GOLD_CAPTION_MAX / g->width());
}

}  // namespace game
