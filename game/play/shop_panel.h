#pragma once
// The shop panel on the object "Panel_shop" of the game screen: the player's gold and the
// rewarded advert for free gold. The game screen opens it (sending "init") and closes it; its
// advert control shows whether a rewarded advert is ready each time it opens, and lights up when
// the advert manager's "adBtnEnable" arrives while it is shown. Lifetime: dies with the scene.
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/ui/widget.h"

namespace game {

class LevelManager;

class Panel_shop : public engine::Behaviour {
 public:
  Panel_shop();

  engine::ComponentRef<LevelManager> manager;
  engine::ComponentRef<engine::Label> myGold;
  engine::ComponentRef<engine::Sprite> watchImg, freeImg;
  engine::ComponentRef<engine::Sprite> goldImg;  // the "Gold" caption, right edge at GOLD_CAPTION_RIGHT
  // The gold caption's slot: from the card's inner left edge to just left of the coin.
  static constexpr float GOLD_CAPTION_RIGHT = -72, GOLD_CAPTION_MAX = 190;
  engine::ComponentRef<engine::Sprite> adBtn;  // with a collider: the watch-advert control

  // Captions by language, the gold label, and the advert control as the advert manager reports.
  void init();
  void setMyGold();
  void adBtnEnable();
  // The watch-advert control: dims itself and asks the game screen for the advert.
  void showAd();

 private:
  void setAdBtn(bool on);
};

}  // namespace game
