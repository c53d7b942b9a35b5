#pragma once
// The advert manager: the only part of the game that talks to the advert networks. A scene-surviving
// singleton, set up once per run by Init(). It tells the screens about adverts by named
// notifications ("adBtnEnable", "showAdComplete", "showAdCancel", "pauseGame").
//
// The public operations below are what the screens call; the networks, their events, fields and
// the rest of the manager are declared and built with the advert networks.
#include "game/services/singleton.h"

namespace game {

class AdMobManager : public Singleton<AdMobManager> {
 public:
  void Init();
  void bannerShow_1();
  void bannerShow_2();
  void ShowInterstitialAd();
  bool isRewardAdsReady() const;
  void rewardAdsShow();
};

}  // namespace game
