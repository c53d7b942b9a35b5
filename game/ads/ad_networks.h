#pragma once
// The two advert networks as the advert manager sees them. The manager is the only caller.
//
// Threading: every event below must be raised on the engine's main thread. A network whose SDK
// reports on another thread posts its events to the main thread before raising them. Events may
// arrive inside one of the manager's own calls (a show that opens at once); the manager copes.
//
// Lifetime: an event is raised only while its advert object lives and, for the second network,
// until dispose(); after dispose() an object raises nothing more.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

// An advert request. Every load gets a fresh one, built with no options.
struct AdRequest {
  std::vector<std::string> keywords;
  std::vector<std::string> testDevices;
  std::map<std::string, std::string> extras;
  bool hasOptions() const { return !keywords.empty() || !testDevices.empty() || !extras.empty(); }
};

// Banner sizes in UI units.
struct AdSize {
  int width = 0, height = 0;
  static constexpr AdSize Banner() { return {320, 50}; }
  static constexpr AdSize MediumRectangle() { return {300, 250}; }
};

enum class AdPosition { Top, Bottom };

// ---- first network

class BannerView {
 public:
  virtual ~BannerView() = default;
  std::function<void()> onAdLoaded;
  std::function<void(const std::string& error)> onAdFailedToLoad;

  virtual void loadAd(AdRequest request) = 0;
  // Shown means drawn once (and while) an advert is loaded.
  virtual void show() = 0;
  virtual void hide() = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  std::function<void()> onAdLoaded;
  std::function<void(const std::string& error)> onAdFailedToLoad;
  std::function<void()> onAdOpening;
  std::function<void()> onAdClosed;

  virtual void loadAd(AdRequest request) = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
};

struct AdReward {
  std::string type;
  double amount = 0;
};

// The network's one rewarded-video object, shared by whoever asks for it.
class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  std::function<void()> onAdLoaded;
  std::function<void(const std::string& error)> onAdFailedToLoad;
  std::function<void()> onAdOpening;
  std::function<void(const AdReward& reward)> onAdRewarded;
  std::function<void()> onAdClosed;

  virtual void loadAd(AdRequest request, const std::string& adUnitId) = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
};

class FirstAdNetwork {
 public:
  virtual ~FirstAdNetwork() = default;
  virtual std::unique_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
  // The same object on every call.
  virtual std::shared_ptr<RewardBasedVideoAd> rewardBasedVideo() = 0;
};

// ---- second network: one object per placement and load; dispose() ends it.

class SecondInterstitialAd {
 public:
  virtual ~SecondInterstitialAd() = default;
  std::function<void()> interstitialAdDidLoad;
  std::function<void(const std::string& error)> interstitialAdDidFailWithError;
  std::function<void()> interstitialAdWillLogImpression;
  std::function<void()> interstitialAdDidClick;
  std::function<void()> interstitialAdDidClose;

  // The scene object its events are raised through; events stop if that object dies.
  virtual void registerGameObject(engine::GameObject* host) = 0;
  virtual void loadAd() = 0;
  virtual bool show() = 0;
  virtual void dispose() = 0;
};

class SecondRewardedVideoAd {
 public:
  virtual ~SecondRewardedVideoAd() = default;
  std::function<void()> rewardedVideoAdDidLoad;
  std::function<void(const std::string& error)> rewardedVideoAdDidFailWithError;
  std::function<void()> rewardedVideoAdWillLogImpression;
  std::function<void()> rewardedVideoAdDidClick;
  std::function<void()> rewardedVideoAdDidSucceed;
  std::function<void()> rewardedVideoAdDidFail;
  std::function<void()> rewardedVideoAdDidClose;
  std::function<void()> rewardedVideoAdActivityDestroyed;

  virtual void registerGameObject(engine::GameObject* host) = 0;
  virtual void loadAd() = 0;
  virtual bool show() = 0;
  virtual void dispose() = 0;
};

class SecondAdNetwork {
 public:
  virtual ~SecondAdNetwork() = default;
  virtual bool isInitialized() const = 0;
  virtual void initialize() = 0;
  virtual std::unique_ptr<SecondInterstitialAd> createInterstitial(const std::string& placementId) = 0;
  // rewardData: what the network passes back to a server on success; empty for none.
  virtual std::unique_ptr<SecondRewardedVideoAd> createRewardedVideo(const std::string& placementId,
                                                                     const std::string& rewardData) = 0;
};

// Where the advert manager gets its networks. The app (house adverts) or a test installs them
// before the manager's Init; Init takes what is installed then and keeps it for the run.
// Either may be absent: the manager then leaves that network's adverts out.
class AdNetworks {
 public:
  static void install(std::shared_ptr<FirstAdNetwork> first, std::shared_ptr<SecondAdNetwork> second);
  static std::shared_ptr<FirstAdNetwork> first();
  static std::shared_ptr<SecondAdNetwork> second();
  static void clear();
};

}  // namespace game
