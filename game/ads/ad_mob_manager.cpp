/*
 * Loads, shows and replaces the adverts of both networks and passes the outcome on to the screens.
 * Init builds the first network's objects and then, on android, the second network's, and hooks up
 * their events. Handlers that touch the manager go through deliver, which runs them at once or
 * queues them for update while busy_ shows a call in progress. When an advert is asked for, a
 * loaded second-network one goes first. A closed rewarded video leaves an entry in closedVideos_,
 * which continueGame reads half a second later to send the result.
 */
#include "game/ads/ad_mob_manager.h"

#include <cctype>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/platform/device.h"
#include "game/services/language.h"
#include "game/state/vars.h"

namespace game {
namespace {
// The second network's SDK lines start with this rule of 48 hyphens.
const std::string kRule(48, '-');

void fbLog(const std::string& name) { engine::log(kRule + name); }
}  // namespace

// Marks the manager as inside one of its own calls for the lifetime of the guard.
class AdMobManager::Busy {
 public:
  // A count, not a flag, because guarded calls nest: rewardAdsShow, ShowFBRewardedVideo and
  // bannerHide bring busy_ to 3, and events run directly again only at 0. A flag cleared by
  // bannerHide would let events in while the outer two are still working.
  explicit Busy(AdMobManager& m) : m_(m) { ++m_.busy_; }
  ~Busy() { --m_.busy_; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  AdMobManager& m_;
};

// The ids are read once, each with a house default, so the settings must be loaded before the
// manager is constructed. The name given to handles() must match the one passed to invoke().
AdMobManager::AdMobManager()
    : MY_BANNERS_AD_UNIT_ID(engine::Settings::get("ads.banner_unit", "house-banner")),
      MY_INTERSTISIALS_AD_UNIT_ID(engine::Settings::get("ads.interstitial_unit", "house-interstitial")),
      MY_REWARD_AD_UNIT_ID(engine::Settings::get("ads.reward_unit", "house-reward")),
      FB_INTERSTITIAL_PLACEMENT_ID(engine::Settings::get("ads.second_interstitial_placement", "house-second-interstitial")),
      FB_REWARD_PLACEMENT_ID(engine::Settings::get("ads.second_reward_placement", "house-second-reward")) {
  handles("continueGame", &AdMobManager::continueGame);
}

// The event runs under its own Busy, so whatever it sets off, such as an event raised inside a
// load, is queued instead of cutting into it.
void AdMobManager::deliver(std::function<void()> event) {
  if (busy_ > 0) {
    pending_.push_back(std::move(event));
    return;
  }
  Busy b(*this);
  event();
}

void AdMobManager::update() {
  retiredInterstitials_.clear();
  retiredVideos_.clear();
  if (pending_.empty()) return;
  // The queue is moved out first because an event may append to pending_ while the loop runs,
  // which could invalidate its iterators; such additions wait for the next update. update holds no
  // Busy itself: with one, deliver would put the events straight back in the queue.
  auto events = std::move(pending_);
  pending_.clear();
  for (auto& e : events) deliver(std::move(e));
}

// The object is disposed at once but kept alive, since the caller may be running inside its own
// close event. Null is accepted, as happens on the first load.
void AdMobManager::retire(std::unique_ptr<SecondInterstitialAd> ad) {
  if (!ad) return;
  ad->dispose();
  retiredInterstitials_.push_back(std::move(ad));
}

void AdMobManager::retire(std::unique_ptr<SecondRewardedVideoAd> ad) {
  if (!ad) return;
  ad->dispose();
  retiredVideos_.push_back(std::move(ad));
}

void AdMobManager::Init() {
  Busy b(*this);
  if (isInit) return;
  isInit = true;
  engine::log("admob manager init");

  first_ = AdNetworks::first();
  second_ = AdNetworks::second();
  // The reference is checked when an event is raised, and the arguments are copied into the
  // closure because references could be dead by the next frame. Inside the closure the plain
  // pointer m is enough, as the queue belongs to the manager itself.
  engine::ComponentRef<AdMobManager> self(this);
  auto on = [self](auto fn) {
    return [self, fn](const auto&... args) {
      if (AdMobManager* m = self.get()) m->deliver([m, fn, args...] { fn(*m, args...); });
    };
  };

  if (!first_) {
    engine::log("advert manager: no first advert network installed");
  } else {
    banner = first_->createBanner(MY_BANNERS_AD_UNIT_ID, AdSize::Banner(), AdPosition::Top);
    banner2 = first_->createBanner(MY_BANNERS_AD_UNIT_ID, AdSize::MediumRectangle(), AdPosition::Top);
    for (BannerView* v : {banner.get(), banner2.get()}) {
      if (!v) continue;
      // Banner results change nothing here; banners are never reloaded.
      v->onAdLoaded = [] {};
      v->onAdFailedToLoad = [](const std::string&) {};
    }
    if (banner) banner->loadAd(AdRequest{});
    if (banner2) banner2->loadAd(AdRequest{});
    if (banner) banner->show();
    if (banner2) banner2->hide();

    interstitial = first_->createInterstitial(MY_INTERSTISIALS_AD_UNIT_ID);
    if (interstitial) {
      interstitial->onAdLoaded = on([](AdMobManager& m) { m.IsInterstisialsAdReady = true; });
      // A failed load also counts as finished: the next ShowInterstitialAd finds nothing and loads again.
      interstitial->onAdFailedToLoad = on([](AdMobManager& m, const std::string& error) {
        engine::log("interstitial failed to load: " + error);
        m.IsInterstisialsAdReady = true;
      });
      interstitial->onAdOpening = on([](AdMobManager& m) { m.IsInterstisialsAdReady = false; });
      interstitial->onAdClosed = on([](AdMobManager& m) {
        m.bannerShow();
        if (m.interstitial) m.interstitial->loadAd(AdRequest{});
        Vars::isShowAd = false;
      });
      interstitial->loadAd(AdRequest{});
    }

    rewardBasedVideo = first_->rewardBasedVideo();
    if (rewardBasedVideo) {
      rewardBasedVideo->onAdLoaded = on([](AdMobManager& m) {
        m.isRewardLoaded = true;
        m.sendAdBtnEnable();
      });
      rewardBasedVideo->onAdRewarded = on([](AdMobManager& m, const AdReward&) { m.completedAd = true; });
      rewardBasedVideo->onAdClosed = on([](AdMobManager& m) {
        // The entry goes in before the call is scheduled, and entries are read oldest first, so
        // another video closed within the 0.5 s does not overwrite this result.
        m.closedVideos_.push_back(ClosedVideo::First);
        m.invoke("continueGame", 0.5);
        if (m.rewardBasedVideo) m.rewardBasedVideo->loadAd(AdRequest{}, m.MY_REWARD_AD_UNIT_ID);
      });
      // Not retried: isRewardLoaded stays as it was until a later load succeeds.
      rewardBasedVideo->onAdFailedToLoad = [](const std::string& error) {
        engine::log("rewarded video failed to load: " + error);
      };
      rewardBasedVideo->onAdOpening = [] {};
      rewardBasedVideo->loadAd(AdRequest{}, MY_REWARD_AD_UNIT_ID);
    }
  }

  setCountryCode();
  if (engine::Device::isAndroid()) facebookAdInit();
}

void AdMobManager::setCountryCode() {
  // The phone's country on android, the locale's language on the desktop, or the player's choice.
  language::apply();
}

void AdMobManager::facebookAdInit() {
  Busy b(*this);
  fbLog("facebookAdInit");
  if (!second_) {
    engine::log("advert manager: no second advert network installed");
    return;
  }
  if (!second_->isInitialized()) {
    fbLog("Initialize");
    second_->initialize();
  }
  FB_InterstitialAd();
  FB_RewardAd();
}

// Serves as first load and as replacement: an old object is retired before a new one is made, so
// at most one is current.
void AdMobManager::FB_InterstitialAd() {
  Busy b(*this);
  retire(std::move(f_interstitialAd));
  fbLog("FB_InterstitialAd");
  if (!second_) return;
  f_interstitialAd = second_->createInterstitial(FB_INTERSTITIAL_PLACEMENT_ID);
  if (!f_interstitialAd) {
    engine::log("second network made no interstitial");
    return;
  }
  SecondInterstitialAd* ad = f_interstitialAd.get();
  ad->registerGameObject(&gameObject());

  // Events of an object already replaced (still queued when it was disposed) are dropped.
  std::uint64_t serial = ++fbInterstitialSerial_;
  engine::ComponentRef<AdMobManager> self(this);
  // Tags each handler with its object's serial. If the advert with serial 3 closes and its
  // replacement gets 4, a queued event still carrying 3 fails the comparison when it runs. The
  // null check covers the time between retiring one object and making the next.
  auto on = [self, serial](auto fn) {
    return [self, serial, fn](const auto&... args) {
      if (AdMobManager* m = self.get())
        m->deliver([m, serial, fn, args...] {
          if (m->f_interstitialAd && m->fbInterstitialSerial_ == serial) fn(*m, args...);
        });
    };
  };
  ad->interstitialAdDidLoad = on([](AdMobManager& m) {
    fbLog("InterstitialAdDidLoad");
    engine::log("Interstitial ad loaded.");
    m.isFB_InterstitialAd = true;
  });
  ad->interstitialAdDidFailWithError = on([](AdMobManager&, const std::string& error) {
    fbLog("InterstitialAdDidFailWithError");
    engine::log("Interstitial ad failed to load with error: " + error);
  });
  ad->interstitialAdWillLogImpression = on([](AdMobManager&) { engine::log("Interstitial ad logged impression."); });
  ad->interstitialAdDidClick = on([](AdMobManager&) { engine::log("Interstitial ad clicked."); });
  ad->interstitialAdDidClose = on([](AdMobManager& m) {
    engine::log("Interstitial ad did close.");
    m.retire(std::move(m.f_interstitialAd));
    m.bannerShow_1();
    m.FB_InterstitialAd();
  });
  ad->loadAd();
}

void AdMobManager::FB_RewardAd() {
  Busy b(*this);
  retire(std::move(FB_rewardedVideoAd));
  fbLog("FB_RewardAd");
  if (!second_) return;
  FB_rewardedVideoAd = second_->createRewardedVideo(FB_REWARD_PLACEMENT_ID, "");
  if (!FB_rewardedVideoAd) {
    engine::log("second network made no rewarded video");
    return;
  }
  SecondRewardedVideoAd* ad = FB_rewardedVideoAd.get();
  ad->registerGameObject(&gameObject());

  std::uint64_t serial = ++fbVideoSerial_;
  engine::ComponentRef<AdMobManager> self(this);
  auto on = [self, serial](auto fn) {
    return [self, serial, fn](const auto&... args) {
      if (AdMobManager* m = self.get())
        m->deliver([m, serial, fn, args...] {
          if (m->FB_rewardedVideoAd && m->fbVideoSerial_ == serial) fn(*m, args...);
        });
    };
  };
  ad->rewardedVideoAdDidLoad = on([](AdMobManager& m) {
    fbLog("RewardedVideoAdDidLoad");
    m.isFB_Reward = true;
    m.isFB_completedRewardAd = false;
    m.isRewardLoaded = true;
    m.sendAdBtnEnable();
  });
  ad->rewardedVideoAdDidFailWithError = on([](AdMobManager&, const std::string&) {
    fbLog("RewardedVideoAdDidFailWithError");
    engine::log("reward load failed");
  });
  ad->rewardedVideoAdWillLogImpression = on([](AdMobManager&) { fbLog("RewardedVideoAdWillLogImpression"); });
  ad->rewardedVideoAdDidClick = [] {};
  ad->rewardedVideoAdDidSucceed = [] {};
  ad->rewardedVideoAdDidFail = [] {};
  // Closing counts as watched; the network's success event plays no part.
  ad->rewardedVideoAdDidClose = on([](AdMobManager& m) {
    fbLog("RewardedVideoAdDidClose");
    m.isFB_completedRewardAd = true;
    m.closedVideos_.push_back(ClosedVideo::Second);
    m.retire(std::move(m.FB_rewardedVideoAd));
    m.isFB_Reward = false;
    m.invoke("continueGame", 0.5);
    m.bannerShow_1();
    m.FB_RewardAd();
  });
  ad->rewardedVideoAdActivityDestroyed = on([](AdMobManager& m) {
    fbLog("RewardedVideoAdActivityDestroyed");
    if (m.isFB_completedRewardAd) return;
    m.isFB_Reward = false;
    m.bannerShow_1();
    m.FB_RewardAd();
  });
  ad->loadAd();
}

void AdMobManager::bannerShow_1() {
  Busy b(*this);
  if (!engine::Device::isAndroid()) return;
  if (banner) banner->show();
  if (banner2) banner2->hide();
}

void AdMobManager::bannerShow_2() {
  Busy b(*this);
  if (!engine::Device::isAndroid()) return;
  if (banner) banner->hide();
  if (banner2) banner2->show();
}

void AdMobManager::bannerShow() {
  Busy b(*this);
  if (!engine::Device::isAndroid()) return;
  if (banner) banner->show();
}

void AdMobManager::bannerHide() {
  Busy b(*this);
  if (!engine::Device::isAndroid()) return;
  if (banner) banner->hide();
  if (banner2) banner2->hide();
}

// Tries the second network, then the first, and otherwise shows the top banner. After a failed
// first-network load the flag is true but isLoaded() is false, so this call starts another load
// and shows the banner.
void AdMobManager::ShowInterstitialAd() {
  Busy b(*this);
  if (isFB_InterstitialAd) {
    ShowFBInterstitial();
    return;
  }
  if (IsInterstisialsAdReady) {
    if (!engine::Device::isAndroid()) return;
    if (interstitial && interstitial->isLoaded()) {
      interstitial->show();
      bannerHide();
      // Set after show(), yet a close event raised inside show() cannot clear it too early: the
      // Busy guard keeps that event queued until a later update.
      Vars::isShowAd = true;
      return;
    }
    if (interstitial) interstitial->loadAd(AdRequest{});
  }
  bannerShow_1();
}

void AdMobManager::ShowFBInterstitial() {
  Busy b(*this);
  engine::log("ShowFBInterstitial");
  bannerHide();
  // A missing object counts as not shown, through the short circuit. The flag is cleared either
  // way, so this network is passed over until a replacement has loaded.
  bool shown = f_interstitialAd && f_interstitialAd->show();
  isFB_InterstitialAd = false;
  if (!shown) {
    // Without this the stale object would stay and the second network would never serve again.
    engine::log("second network could not show its interstitial");
    bannerShow_1();
    FB_InterstitialAd();
  }
}

void AdMobManager::ShowFBRewardedVideo() {
  Busy b(*this);
  bannerHide();
  bool shown = FB_rewardedVideoAd && FB_rewardedVideoAd->show();
  isFB_Reward = false;
  isFB_completedRewardAd = false;
  if (!shown) {
    engine::log("second network could not show its rewarded video");
    bannerShow_1();
    FB_RewardAd();
  }
}

bool AdMobManager::isRewardAdsReady() const { return isRewardLoaded; }

void AdMobManager::rewardAdsShow() {
  Busy b(*this);
  if (isFB_Reward) {
    ShowFBRewardedVideo();
    return;
  }
  if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
    isRewardLoaded = false;
    completedAd = false;
    rewardBasedVideo->show();
  }
}

// Takes one entry per call and treats an empty queue as cancelled. Example: a first-network video
// closed without its reward and then a second-network one leave First, Second. The first call
// finds completedAd false and sends showAdCancel; the next finds Second and sends showAdComplete.
void AdMobManager::continueGame() {
  Busy b(*this);
  bool watched = false;
  if (!closedVideos_.empty()) {
    const ClosedVideo video = closedVideos_.front();
    closedVideos_.pop_front();
    watched = video == ClosedVideo::Second || completedAd;
    // This video has used up the reward. A second-network entry leaves the flag alone, because it
    // may belong to a first-network video still waiting in the queue.
    if (video == ClosedVideo::First) completedAd = false;
  }
  if (watched) {
    engine::notify("LevelManager", "showAdComplete");
    engine::notify("StageManager", "showAdComplete");
  } else {
    engine::notify("LevelManager", "showAdCancel");
  }
}

void AdMobManager::sendAdBtnEnable() {
  engine::notify("Panel_shop", "adBtnEnable");
  engine::notify("StageManager", "adBtnEnable");
  engine::notify("LevelManager", "adBtnEnable");
}

void AdMobManager::onApplicationPause(bool paused) {
  // Resuming is ignored. ShowInterstitialAd sets isShowAd while its advert is up, and a pause
  // during that time is not passed on to the level.
  if (!paused || Vars::isShowAd) return;
  engine::notify("LevelManager", "pauseGame");
}

}  // namespace game
