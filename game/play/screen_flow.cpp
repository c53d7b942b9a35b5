// The screen around the painting: start-up, pause, replay, next picture with the review prompt
// and interstitial pacing, the way home, the app going to the background, captions by language.
#include <algorithm>

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/io/log.h"
#include "engine/io/settings.h"
#include "engine/platform/device.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/board/object_pool.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/screen_shape.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"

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
  handles("showImg", &LevelManager::showImg);
  handles("replayTimelapse", &LevelManager::replayTimelapse);
  handles("exportPicture", &LevelManager::exportPicture);
  handles("hideImg", &LevelManager::hideImg);
  handles("pauseGame", &LevelManager::pauseGame);
  handles("resumeGame", &LevelManager::resumeGame);
  handles("replayGame", &LevelManager::replayGame);
  handles("nextGame", &LevelManager::nextGame);
  handles("next", &LevelManager::next);
  handles("reviewYesClick", &LevelManager::reviewYesClick);
  handles("reviewNoClick", &LevelManager::reviewNoClick);
  handles("home", &LevelManager::home);
  handles("toggleFullscreen", &LevelManager::toggleFullscreen);
  handles("backToMenu", &LevelManager::backToMenu);
  declareItemHandlers();
  declareGoldHandlers();
}

void LevelManager::onEnable() {
  correctCount = 0;
  engine::log("LevelManager enabled: correctCount 0");
}

void LevelManager::start() {
  if (Vars::screenWid == 0) {
    Vars::screenWid = 1.7777778f / (static_cast<float>(engine::Screen::height()) / static_cast<float>(engine::Screen::width()));
    playSound("snd_btn");  // reaching the sound player makes it, and with it the cell pool
    Vars::init();
    if (auto* a = ads()) a->Init();
    Vars::selectLevel = 500;
  }
  localise(titleImg, "title_");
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
  setLocale();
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
  showAdvertRow(a && a->isRewardAdsReady());
  hide(magicBomb);
  hide(itemLock);
  if (auto* t = goldTxt.get()) t->setText(std::to_string(Vars::gold));
  invoke("autosave", AUTOSAVE_TICK, AUTOSAVE_TICK);
  loadImg();
}

void LevelManager::onApplicationPause(bool paused) {
  if (paused) saveTexture();
}

void LevelManager::handBoardBack() {
  ObjectPool* pool = Vars::pool.get();
  forEachCell([pool](PIXEL& c, int, int) {
    if (pool) pool->setItem(&c.gameObject());
  });
}

void LevelManager::toggleFullscreen() {
  playSound("snd_btn");
  game::toggleFullscreen();
}

void LevelManager::pauseGame() {
  if (!isStart || isRestart || shop.isShopOpen || isBomb || isUnpick) return;
  playSound("snd_btn");
  if (auto* a = ads()) a->bannerShow_2();
  isPause = true;
  show(pausePanel);
}

void LevelManager::resumeGame() {
  playSound("snd_btn");
  if (auto* a = ads()) a->ShowInterstitialAd();
  hide(pausePanel);
  invoke("touchReset", 0.3);
}

void LevelManager::replayGame() {
  hide(itemLock);
  isUnpick = false;
  isBomb = false;
  hide(magicBomb);
  // A countdown or a spray still running belongs to the board being thrown away; one that has
  // painted nothing yet gives its price back.
  stopRoutine("timerCount");
  stopRoutine("magicSpray");
  settleOnLeaving(true);
  if (penActive()) magicCancel();  // the new board starts with its first colour, not a pen
  cancelInvoke("setBomb");
  if (auto* c = countTxt.get()) c->gameObject().setActive(false);
  playSound("snd_btn");
  auto& folder = engine::Engine::current().dataFolder();
  if (folder.exists(path)) folder.remove(path);
  paintingDirty_ = false;  // the painting is gone on purpose: no autosave brings it back
  hide(pausePanel);
  hide(clearPanel);
  show(loadingPanel);
  invoke("touchReset", 0.3);
  handBoardBack();
  if (skipInterstitialForSmallPicture()) return;
  auto& prefs = engine::Engine::current().prefs();
  Vars::playTime = 0;
  loadImg();
  if (auto* a = ads()) a->ShowInterstitialAd();
  prefs.setInt("playTime", Vars::playTime);
}

// Small pictures get an interstitial every second time only: the other time the board is loaded
// at once under the top banner. True when it did that.
bool LevelManager::skipInterstitialForSmallPicture() {
  if (Vars::tapNum != 1) return false;
  ++Vars::playTime;
  if (Vars::playTime >= 2) return false;
  if (auto* a = ads()) a->bannerShow_1();
  loadImg();
  engine::Engine::current().prefs().setInt("playTime", Vars::playTime);
  return true;
}

void LevelManager::nextGame() {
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
  isStart = false;
  cameraSize = 1;
  Vars::selectLevel = nextLevel;
  invoke("touchReset", 0.3);
  hide(clearPanel);
  handBoardBack();
  auto& prefs = engine::Engine::current().prefs();
  const std::int32_t r = prefs.getInt("review");
  prefs.setInt("review", r + 1);
  if (r == 4 || r == 19) {
    showReview();
    return;
  }
  show(loadingPanel);
  invoke("next", 0.1);
}

void LevelManager::showReview() {
  if (engine::Engine::current().prefs().getInt("isShowReview") > 0) {
    show(loadingPanel);
    invoke("next", 0.1);
    return;
  }
  isreview = true;
  show(reviewPanel);
}

std::string LevelManager::storeAddress() {
  return engine::Device::storePage(engine::Settings::get("app.package_id", "com.tarnwick.tessera"));
}

void LevelManager::reviewYesClick() {
  engine::Engine::current().prefs().setInt("isShowReview", 1);
  playSound("snd_btn");
  isreview = false;
  hide(reviewPanel);
  if (!engine::Device::openAddress(storeAddress())) engine::log("review: the store page could not be opened");
  show(loadingPanel);
  invoke("next", 0.1);
}

void LevelManager::reviewNoClick() {
  playSound("snd_btn");
  isreview = false;
  hide(reviewPanel);
  show(loadingPanel);
  invoke("next", 0.1);
}

void LevelManager::next() {
  if (skipInterstitialForSmallPicture()) return;
  auto& prefs = engine::Engine::current().prefs();
  if (auto* a = ads()) a->ShowInterstitialAd();
  Vars::playTime = 0;
  invoke("loadImg", 0.3);
  prefs.setInt("playTime", Vars::playTime);
}

void LevelManager::home() {
  playSound("snd_btn");
  saveTexture();
  backToMenu();
}

void LevelManager::backToMenu() {
  stopRoutine("magicSpray");
  settleOnLeaving(false);
  handBoardBack();
  if (auto* a = ads()) a->ShowInterstitialAd();
  show(savePanel);
  engine::Engine::current().loadScene("MAIN");
}

void LevelManager::setLocale() {
  static const std::pair<engine::ComponentRef<engine::Sprite> LevelManager::*, const char*> table[] = {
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
  for (const auto& [field, prefix] : table) localise(this->*field, prefix);
  // The item panel's advert control is its caption.
  if (auto* o = adBtn.get()) {
    if (auto* s = o->getComponent<engine::Sprite>()) {
      s->setSpriteName("watchad_" + Vars::countryCode);
      s->makePixelPerfect();
    }
  }
  // A long gold caption (Japanese) is scaled down rather than run into the amount or off the card.
  if (auto* g = goldImg.get(); g && g->width() > GOLD_CAPTION_MAX)
    g->setSize(GOLD_CAPTION_MAX, g->height() * GOLD_CAPTION_MAX / g->width());
}

}  // namespace game
