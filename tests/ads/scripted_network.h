/*
 * Lets a test play both advert networks by hand while the manager owns most of the advert objects.
 * The factories note the ids they are given, keep a raw pointer for the test and hand the object
 * over. Load and show calls from the manager only change counters and flags; the test answers with
 * finishLoad, failLoad, close and similar calls, which run the callbacks set on the object before
 * they return. First-network pointers last as long as the manager keeps the adverts, while
 * second-network adverts take themselves off a shared list when destroyed.
 */
#pragma once
// Advert networks that do nothing by themselves: a test tells each advert object when to finish
// loading, fail, open, reward and close, and reads back what the manager asked of it.
// Events are raised at once, on the calling (main) thread.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "game/ads/ad_networks.h"

namespace ads_test {

// The callbacks are called without a check, so they must be set before a test finishes or fails a
// load.
struct ScriptedBanner : game::BannerView {
  game::AdSize size;
  game::AdPosition position = game::AdPosition::Top;
  std::string unitId;
  int loads = 0;
  bool optionsSeen = false;
  bool visible = false;
  void loadAd(game::AdRequest r) override {
    ++loads;
    // Stays true once one request has carried options, even if later requests have none.
    optionsSeen |= r.hasOptions();
  }
  void show() override { visible = true; }
  void hide() override { visible = false; }
  void finishLoad() { onAdLoaded(); }
  void failLoad(const std::string& error) { onAdFailedToLoad(error); }
};

struct ScriptedInterstitial : game::InterstitialAd {
  std::string unitId;
  int loads = 0, shows = 0;
  bool loaded = false, optionsSeen = false;
  void loadAd(game::AdRequest r) override {
    ++loads;
    optionsSeen |= r.hasOptions();
  }
  bool isLoaded() const override { return loaded; }
  // Uses up the loaded advert, so another finishLoad is needed before isLoaded is true again. No
  // event is raised here: the test calls open and close itself.
  void show() override {
    ++shows;
    loaded = false;
  }
  void finishLoad() {
    // Set before the event, so a handler that asks isLoaded gets true.
    loaded = true;
    onAdLoaded();
  }
  void failLoad(const std::string& error) { onAdFailedToLoad(error); }
  void open() { onAdOpening(); }
  void close() { onAdClosed(); }
};

// One object serves every load and show of the run, so loadedUnits keeps the whole history of unit
// ids in order.
struct ScriptedRewardedVideo : game::RewardBasedVideoAd {
  std::vector<std::string> loadedUnits;  // unit id of every load
  int shows = 0;
  bool loaded = false, optionsSeen = false;
  void loadAd(game::AdRequest r, const std::string& unit) override {
    loadedUnits.push_back(unit);
    optionsSeen |= r.hasOptions();
  }
  bool isLoaded() const override { return loaded; }
  void show() override {
    ++shows;
    loaded = false;
  }
  void finishLoad() {
    loaded = true;
    if (onAdLoaded) onAdLoaded();
  }
  void failLoad(const std::string& error) {
    if (onAdFailedToLoad) onAdFailedToLoad(error);
  }
  void open() {
    if (onAdOpening) onAdOpening();
  }
  // Separate from close, so a test can close without a reward to play a video that was broken off.
  void reward() {
    if (onAdRewarded) onAdRewarded({"gold", 50});
  }
  void close() {
    if (onAdClosed) onAdClosed();
  }
};

class ScriptedFirstNetwork : public game::FirstAdNetwork {
 public:
  std::vector<ScriptedBanner*> banners;  // owned by the manager, which keeps them for the run
  // The interstitial made last; each createInterstitial call overwrites it.
  ScriptedInterstitial* interstitial = nullptr;
  // Exists from the start and is shared, so a test can prepare it before the manager asks for it.
  std::shared_ptr<ScriptedRewardedVideo> video = std::make_shared<ScriptedRewardedVideo>();

  std::unique_ptr<game::BannerView> createBanner(const std::string& unit, game::AdSize size,
                                                 game::AdPosition position) override {
    auto b = std::make_unique<ScriptedBanner>();
    b->unitId = unit;
    b->size = size;
    b->position = position;
    // Stays valid after the return, since moving the unique_ptr does not move the banner itself.
    banners.push_back(b.get());
    return b;
  }
  std::unique_ptr<game::InterstitialAd> createInterstitial(const std::string& unit) override {
    auto i = std::make_unique<ScriptedInterstitial>();
    i->unitId = unit;
    interstitial = i.get();
    return i;
  }
  std::shared_ptr<game::RewardBasedVideoAd> rewardBasedVideo() override { return video; }
};

// Second-network objects are owned by the manager and freed by it; the live ones are listed here.
template <class Base>
struct ScriptedSecondAd : Base {
  std::string placementId;
  engine::ObjectRef host;
  int loads = 0, shows = 0;
  bool loaded = false, disposed = false;
  // Shared with the network instead of pointing into it, so an advert that outlives the network
  // still has a list to leave. It is null until the factory sets it.
  std::shared_ptr<std::vector<ScriptedSecondAd*>> live;

  ~ScriptedSecondAd() override {
    if (live) live->erase(std::remove(live->begin(), live->end(), this), live->end());
  }
  void registerGameObject(engine::GameObject* h) override { host = h; }
  void loadAd() override { ++loads; }
  bool show() override {
    // A refused show is not counted, so shows holds only the successful ones.
    if (!loaded || disposed) return false;
    ++shows;
    loaded = false;
    return true;
  }
  // Only marks the object: it stays in the live list until its owner destroys it.
  void dispose() override { disposed = true; }
  // Raises an event as the network does: only while not disposed and the host lives.
  template <class F, class... A>
  void raise(const F& fn, const A&... a) {
    if (!disposed && host && fn) fn(a...);
  }
};

struct ScriptedSecondInterstitial : ScriptedSecondAd<game::SecondInterstitialAd> {
  void finishLoad() {
    // Becomes true even when raise holds the event back because the host is gone.
    loaded = true;
    raise(interstitialAdDidLoad);
  }
  void failLoad(const std::string& e) { raise(interstitialAdDidFailWithError, e); }
  void impression() { raise(interstitialAdWillLogImpression); }
  void click() { raise(interstitialAdDidClick); }
  void close() { raise(interstitialAdDidClose); }
};

struct ScriptedSecondVideo : ScriptedSecondAd<game::SecondRewardedVideoAd> {
  std::string rewardData;
  void finishLoad() {
    loaded = true;
    raise(rewardedVideoAdDidLoad);
  }
  void failLoad(const std::string& e) { raise(rewardedVideoAdDidFailWithError, e); }
  void impression() { raise(rewardedVideoAdWillLogImpression); }
  // Raises the success event alone; a full viewing needs close as well, and the test chooses the
  // order.
  void succeed() { raise(rewardedVideoAdDidSucceed); }
  void close() { raise(rewardedVideoAdDidClose); }
  void activityDestroyed() { raise(rewardedVideoAdActivityDestroyed); }
};

class ScriptedSecondNetwork : public game::SecondAdNetwork {
 public:
  bool initialized = false;
  int initializeCalls = 0;
  int interstitialsMade = 0, videosMade = 0;
  // Holds base pointers, because the list member sits in the template and its destructor removes
  // itself by that type.
  std::shared_ptr<std::vector<ScriptedSecondAd<game::SecondInterstitialAd>*>> liveInterstitials =
      std::make_shared<std::vector<ScriptedSecondAd<game::SecondInterstitialAd>*>>();
  std::shared_ptr<std::vector<ScriptedSecondAd<game::SecondRewardedVideoAd>*>> liveVideos =
      std::make_shared<std::vector<ScriptedSecondAd<game::SecondRewardedVideoAd>*>>();

  bool isInitialized() const override { return initialized; }
  void initialize() override {
    ++initializeCalls;
    initialized = true;
  }
  std::unique_ptr<game::SecondInterstitialAd> createInterstitial(const std::string& placement) override {
    auto a = std::make_unique<ScriptedSecondInterstitial>();
    a->placementId = placement;
    a->live = liveInterstitials;
    liveInterstitials->push_back(a.get());
    // Never goes down, unlike the live list: with two made and one live, one has been freed.
    ++interstitialsMade;
    return a;
  }
  std::unique_ptr<game::SecondRewardedVideoAd> createRewardedVideo(const std::string& placement,
                                                                   const std::string& rewardData) override {
    auto a = std::make_unique<ScriptedSecondVideo>();
    a->placementId = placement;
    a->rewardData = rewardData;
    a->live = liveVideos;
    liveVideos->push_back(a.get());
    ++videosMade;
    return a;
  }
  // The newest object made, if the manager still holds it.
  ScriptedSecondInterstitial* interstitial() const {
    // back() is the newest advert still alive, so an older survivor is returned once the newest is
    // freed. The cast holds because createInterstitial adds only ScriptedSecondInterstitial
    // objects.
    return liveInterstitials->empty() ? nullptr : static_cast<ScriptedSecondInterstitial*>(liveInterstitials->back());
  }
  ScriptedSecondVideo* video() const {
    return liveVideos->empty() ? nullptr : static_cast<ScriptedSecondVideo*>(liveVideos->back());
  }
};

}  // namespace ads_test
