#pragma once
// Gold on the game screen: the top bar's count, the shop's opening and closing, and the rewarded
// advert asked for from the clear panel, the item panel or the shop, paid when it reports its
// reward. A part of LevelManager (level_manager.h), which reaches it as `shop`.
#include <cstdint>

namespace game {

class LevelManager;

class GoldShop {
 public:
  explicit GoldShop(LevelManager& lm) : lm_(lm) {}

  bool isShopOpen = false;
  std::int32_t showAdType = 0;  // where the last rewarded advert was asked for: 1 clear panel, 2 items or shop

  void openShop();
  void showShopPanel();
  // Closes the shop; opened for lack of gold, the item's panel comes back.
  void closeShopPanel();
  // The shop's and the item panel's gold labels follow Vars::gold.
  void setGold();
  void showAdClear();
  void showRewardAd();
  void showAdShop();
  // The rewarded advert's reward: AD_GOLD, doubled into the clear panel's gold when asked for there.
  void showAdComplete();
  void showAdCancel();
  void adBtnEnable();
  // Stores Vars::gold under "gold" and shows it in the top bar.
  void storeGold();

 private:
  LevelManager& lm_;
};

}  // namespace game
