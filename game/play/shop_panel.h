#pragma once
// The shop panel on the object "Panel_shop" of the game screen: the player's gold and the
// rewarded advert for free gold. The game screen opens it (sending "init") and closes it; the
// advert manager's "adBtnEnable" reaches it only while it is shown, so a control dimmed by its
// own use comes back only if an advert loads while the shop is up. Lifetime: dies with the scene.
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

  // Captions by language and the gold label. The advert control keeps its state, except at the
  // first opening, where it starts as the advert manager reports.
  void init();
  void setMyGold();
  void adBtnEnable();
  // The watch-advert control: dims itself and asks the game screen for the advert.
  void showAd();

 private:
  void setAdBtn(bool on);
  bool primed_ = false;
};

}  // namespace game
