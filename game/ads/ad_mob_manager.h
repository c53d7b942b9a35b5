#pragma once
// The advert manager: the only part of the game that talks to the advert networks. A scene-surviving
// singleton, set up once per run by Init(), which takes the networks installed in AdNetworks at
// that moment. It tells the screens about adverts by named notifications, never by direct calls:
//   "adBtnEnable"    to "Panel_shop", "StageManager", "LevelManager"  a rewarded video loaded
//   "showAdComplete" to "LevelManager", then "StageManager"           0.5 s after a watched video closed
//   "showAdCancel"   to "LevelManager"                                0.5 s after an abandoned one closed
//   "pauseGame"      to "LevelManager"                                app paused, no first-network
//                                                                     interstitial on screen
// The second network and the banners are used on the android device profile only.
//
// Network events are handled on the main thread. One that arrives while the manager is inside
// one of its own calls waits for the next frame, so a call always finishes before its events
// act. Second-network objects that are disposed are freed on the next frame, never inside their
// own event.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/ad_networks.h"
#include "game/services/singleton.h"

namespace game {

class AdMobManager : public Singleton<AdMobManager> {
 public:
  AdMobManager();

  // Deployment settings: "ads.banner_unit", "ads.interstitial_unit", "ads.reward_unit",
  // "ads.second_interstitial_placement", "ads.second_reward_placement".
  std::string MY_BANNERS_AD_UNIT_ID;
  std::string MY_INTERSTISIALS_AD_UNIT_ID;
  std::string MY_REWARD_AD_UNIT_ID;
  std::string FB_INTERSTITIAL_PLACEMENT_ID;
  std::string FB_REWARD_PLACEMENT_ID;

  std::unique_ptr<BannerView> banner;   // top: 320 x 50
  std::unique_ptr<BannerView> banner2;  // large: 300 x 250, also at the top
  std::unique_ptr<InterstitialAd> interstitial;
  bool IsInterstisialsAdReady = false;
  std::shared_ptr<RewardBasedVideoAd> rewardBasedVideo;
  bool isInit = false;
  bool isRewardLoaded = false;
  bool completedAd = false;
  std::unique_ptr<SecondRewardedVideoAd> FB_rewardedVideoAd;
  bool isFB_Reward = false;
  bool isFB_completedRewardAd = false;
  std::unique_ptr<SecondInterstitialAd> f_interstitialAd;
  bool isFB_InterstitialAd = false;

  void Init();
  void facebookAdInit();
  void FB_InterstitialAd();
  void FB_RewardAd();

  void bannerShow_1();  // top shown, large hidden
  void bannerShow_2();  // top hidden, large shown
  void bannerShow();    // top shown, large unchanged
  void bannerHide();    // both hidden

  void ShowInterstitialAd();
  void ShowFBInterstitial();
  void ShowFBRewardedVideo();

  bool isRewardAdsReady() const;
  void rewardAdsShow();

  // Delayed call 0.5 s after a rewarded video closed: "showAdComplete" or "showAdCancel".
  void continueGame();

  void update() override;
  void onApplicationPause(bool paused) override;

 private:
  class Busy;
  void setCountryCode();
  // Runs a network event now, or on the next frame when it arrives inside one of our calls.
  void deliver(std::function<void()> event);
  void retire(std::unique_ptr<SecondInterstitialAd> ad);
  void retire(std::unique_ptr<SecondRewardedVideoAd> ad);
  void sendAdBtnEnable();

  std::shared_ptr<FirstAdNetwork> first_;
  std::shared_ptr<SecondAdNetwork> second_;
  int busy_ = 0;
  std::uint64_t fbInterstitialSerial_ = 0, fbVideoSerial_ = 0;
  std::vector<std::function<void()>> pending_;
  std::vector<std::unique_ptr<SecondInterstitialAd>> retiredInterstitials_;
  std::vector<std::unique_ptr<SecondRewardedVideoAd>> retiredVideos_;
  // One entry per closed rewarded video, oldest first, each read once by the continueGame its
  // close scheduled: a second-network video counts as watched, a first-network one if its reward
  // came. No flag outlives the video it belongs to.
  enum class ClosedVideo { First, Second };
  std::deque<ClosedVideo> closedVideos_;
};

}  // namespace game
