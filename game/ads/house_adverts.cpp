/*
 * Implements both advert networks with adverts drawn by the engine itself: strips for banners, a
 * full-screen card for interstitials and rewarded videos. A load starts a timer on HouseAdverts;
 * when it runs out, the advert is marked loaded or reports a failure. Showing an advert uses up
 * that load and opens a HouseCard, whose countdown and closing come back as network events. Advert
 * state sits in a shared core that timers and cards hold weakly, so a late callback can tell that
 * its advert is gone. State that outlives an engine run is tagged with the run's serial, so that
 * stale entries are passed over.
 */
#include "game/ads/house_adverts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/run_seed.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/platform/device.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_networks.h"
#include "game/services/localised.h"
#include "game/services/singleton.h"

namespace game {
namespace {

// The card's camera is one step above the banners', so an open card covers them too.
constexpr int kCardCameraDepth = 100;
constexpr int kBannerCameraDepth = 99;
constexpr int kPictureCount = 993;
constexpr float kPictureBox = 520;  // largest side of the picture on the card, in UI units

double loadDelay() { return std::max(0.0, engine::Settings::getDouble("ads.load_delay", 1.0)); }
// Read when a load's delay ends, not when the load starts, so a change in between still decides
// how that load finishes.
bool loadsFail() { return engine::Settings::getInt("ads.fail_loads", 0) == 1; }
// Off android, banners, interstitials and second-network adverts return from loadAd without
// starting a timer, so no event follows. The first network's rewarded video does not ask this and
// loads on every device.
bool servesEverything() { return engine::Device::isAndroid(); }
const char* kFailText = "house advert failed to load (ads.fail_loads)";

// Calls a copy, so the handler may replace or free the object that holds the original.
template <class Fn, class... A>
void fire(const Fn& fn, const A&... args) {
  Fn copy = fn;
  if (copy) copy(args...);
}

// Timers for the house adverts of the current run, on a scene-surviving object.
class HouseAdverts : public Singleton<HouseAdverts> {
 public:
  void after(double seconds, std::function<void()> fn) {
    timers_.push_back({engine().time() + seconds, std::move(fn)});
  }
  // A callback may call after(), and a push_back during the first loop would invalidate its
  // iterator, so due callbacks are collected first and run afterwards. A timer added by a callback
  // therefore waits for a later update, even with a delay of 0. Callbacks due in the same update
  // run in the order they were added, not by due time.
  void update() override {
    double now = engine().time();
    std::vector<std::function<void()>> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
      if (it->due <= now) {
        due.push_back(std::move(it->fn));
        it = timers_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& fn : due) fn();
  }

 private:
  struct Timer {
    double due;
    std::function<void()> fn;
  };
  std::vector<Timer> timers_;
};

// Without a HouseAdverts instance the callback is dropped, and the load it stood for does not
// finish.
void after(double seconds, std::function<void()> fn) {
  if (HouseAdverts* h = HouseAdverts::Instance()) h->after(seconds, std::move(fn));
}

std::uint64_t runSerial() { return engine::Engine::current().serial(); }

// ---- captions, in the player's language

constexpr Localised kCaption{"House advert", "자체 광고", "自社広告"};
constexpr Localised kRewardEarned{"Reward earned", "보상을 받았어요", "報酬をゲットしました"};
constexpr Localised kBannerText{"Advert", "광고", "広告"};

// Whole sentences are built per language because the number's place differs: for 3 seconds,
// rewarded, English gives "Reward in 3 s" while Japanese puts the 3 after its first word. Codes
// other than kr and jp get English.
std::string countdownText(bool rewarded, int seconds) {
  const std::string n = std::to_string(seconds);
  const std::string& cc = Vars::countryCode;
  if (cc == "kr") return n + (rewarded ? "초 후 보상을 받아요" : "초 후 닫을 수 있어요");
  if (cc == "jp") return "あと" + n + (rewarded ? "秒で報酬がもらえます" : "秒で閉じられます");
  return (rewarded ? "Reward in " : "Close in ") + n + " s";
}

// ---- the full-screen card

// Cards of the current run: how many are up, and the last frame one was closed in.
struct CardsUp {
  std::uint64_t run = 0;
  int count = 0;
  std::uint64_t closedOnFrame = 0;
};
CardsUp& cardsUp() {
  static CardsUp c;
  // The static outlives an engine run. Starting afresh when the serial changes keeps a card left
  // up at the end of one run from holding the Back key in the next.
  if (c.run != runSerial()) c = CardsUp{runSerial()};
  return c;
}

class HouseCard : public engine::Behaviour {
 public:
  bool rewarded = false;
  double endsAt = 0;
  std::function<void()> onCountdownEnd;
  std::function<void()> onClose;
  engine::ComponentRef<engine::Label> countdown;
  engine::ObjectRef closeControl;

  void awake() override { ++cardsUp().count; }
  void onDestroy() override {
    --cardsUp().count;
    cardsUp().closedOnFrame = engine::Engine::current().frameCount();
  }

  void update() override {
    // Tested before the countdown, so a press on the very frame the countdown ends is still
    // refused by close(), as counted_ is not yet true.
    if (engine::Input::getKeyDown(engine::Key::Back)) close();
    if (counted_) return;
    double left = endsAt - engine().time();
    if (left > 0) {
      // Rounded up, so 2.1 s left reads 3 and 0.4 s reads 1; the text does not show 0 while
      // closing is still barred.
      int s = static_cast<int>(std::ceil(left));
      if (auto* l = countdown.get()) l->setText(countdownText(rewarded, s));
      return;
    }
    // Set before the callback so that the countdown ends once. For a rewarded card the callback
    // below raises the reward, and close() refuses until this flag is set, so the reward comes
    // before the close event.
    counted_ = true;
    if (auto* l = countdown.get()) l->setText(rewarded ? localised(kRewardEarned) : "");
    if (auto* c = closeControl.get()) c->setActive(true);
    fire(onCountdownEnd);
  }

  // Reached from both the Back key and the close control. counted_ bars closing early, and closed_
  // makes a second request in the same frame do nothing, so onClose fires once. Firing comes last
  // because the handler may start further advert work.
  void close() {
    if (closed_ || !counted_) return;
    closed_ = true;
    engine().destroy(&gameObject());
    fire(onClose);
  }

 private:
  bool counted_ = false;
  bool closed_ = false;
};

int randomPicture() {
  return std::uniform_int_distribution<int>(1, kPictureCount)(engine::RunSeed::stream("house advert picture"));
}

engine::GameObject* showCard(bool rewarded, std::function<void()> onCountdownEnd, std::function<void()> onClose) {
  auto& e = engine::Engine::current();
  engine::GameObject* root = e.createObject("HouseAdvertCard");
  root->dontDestroyOnLoad();
  root->addComponent<engine::Camera>()->depth = kCardCameraDepth;
  root->addComponent<engine::Panel>();
  // Screens bring their own touch router; a second one would deliver every click twice.
  if (!e.findObjectOfType<engine::UiInput>()) root->addComponent<engine::UiInput>();

  // Covers any screen width and keeps every click away from the game below.
  engine::GameObject* backdrop = e.createObject("Backdrop", root);
  auto* bg = backdrop->addComponent<engine::Sprite>();
  bg->setSpriteName("white");
  bg->setColor({0.06f, 0.06f, 0.09f, 1});  // opaque: nothing of the screen below shows through
  bg->setSize(4000, 4000);
  backdrop->addComponent<engine::Collider>();

  int n = randomPicture();
  if (auto tex = engine::Resources::loadTexture("LEVEL/" + std::to_string(n))) {
    tex->pointFilter = true;
    engine::GameObject* pic = e.createObject("Picture", root);
    auto* w = pic->addComponent<engine::TextureWidget>();
    w->setTexture(tex);
    float side = static_cast<float>(std::max(tex->width(), tex->height()));
    // A whole-number scale keeps the picture's pixels even. A longest side of 50 gives 520 / 50 =
    // 10.4, floored to 10 and drawn at 500; a side of 600 gives 0, which the outer max lifts to 1.
    // The inner max avoids dividing by 0.
    float scale = std::max(1.0f, std::floor(kPictureBox / std::max(side, 1.0f)));
    w->setSize(tex->width() * scale, tex->height() * scale);
    w->setDepth(1);
    pic->transform.localPosition = {0, 40, 0};
  }

  engine::GameObject* caption = e.createObject("Caption", root);
  auto* cap = caption->addComponent<engine::Label>();
  cap->setText(localised(kCaption));
  cap->setFontSize(44);
  cap->setSize(640, 60);
  cap->setDepth(2);
  caption->transform.localPosition = {0, 380, 0};

  engine::GameObject* counter = e.createObject("Countdown", root);
  auto* count = counter->addComponent<engine::Label>();
  count->setFontSize(36);
  count->setSize(640, 50);
  count->setDepth(2);
  counter->transform.localPosition = {0, -320, 0};

  engine::GameObject* close = e.createObject("Close", root);
  auto* x = close->addComponent<engine::Sprite>();
  x->setSpriteName("icon_close");
  x->setSize(96, 96);
  x->setDepth(3);
  close->transform.localPosition = {270, 540, 0};
  close->addComponent<engine::Collider>();
  close->setActive(false);

  auto* card = root->addComponent<HouseCard>();
  card->rewarded = rewarded;
  card->endsAt = e.time() + (rewarded ? kHouseRewardSeconds : kHouseInterstitialSeconds);
  card->onCountdownEnd = std::move(onCountdownEnd);
  card->onClose = std::move(onClose);
  card->countdown = count;
  card->closeControl = close;
  engine::ComponentRef<HouseCard> cardRef(card);
  // The listener holds a checked reference instead of the pointer, so a click that comes after the
  // card has gone does nothing.
  close->addComponent<engine::ClickListener>()->click = [cardRef] {
    if (HouseCard* c = cardRef.get()) c->close();
  };
  // The fields above must be set before this call, since update reads endsAt, rewarded and
  // countdown.
  card->update();  // the first countdown text at once
  return root;
}

// ---- first network

// The banners made, for bannerRoomAtTop: asked every frame, it must not search the scene.
struct MadeBanner {
  std::uint64_t engine;
  engine::ObjectRef root;
};
std::vector<MadeBanner> madeBanners;

engine::GameObject* makeBannerStrip(AdSize size) {
  auto& e = engine::Engine::current();
  engine::GameObject* root = e.createObject("HouseBanner");
  root->dontDestroyOnLoad();
  // Drops entries of ended runs and of destroyed strips, so the list does not grow with each
  // banner made. The serial is compared first, so a handle from another run is not looked up.
  std::erase_if(madeBanners, [&](const MadeBanner& b) { return b.engine != e.serial() || !b.root.get(); });
  madeBanners.push_back({e.serial(), root});
  root->addComponent<engine::Camera>()->depth = kBannerCameraDepth;
  root->addComponent<engine::Panel>();
  engine::GameObject* strip = e.createObject("Strip", root);
  auto* s = strip->addComponent<engine::Sprite>();
  s->setSpriteName("white");
  s->setColor({0.93f, 0.92f, 0.86f, 1});
  s->setPivot(engine::pivot::Top);
  s->setSize(static_cast<float>(size.width), static_cast<float>(size.height));
  // The origin is the screen's centre and the pivot is the strip's top edge. On a screen 1280 high
  // the strip starts at y = 640, and a 50-unit banner reaches down to 590.
  strip->transform.localPosition = {0, engine::Screen::height() / 2.0f, 0};
  engine::GameObject* text = e.createObject("Label", strip);
  auto* l = text->addComponent<engine::Label>();
  l->setText(localised(kBannerText));
  l->setFontSize(size.height >= 100 ? 40 : 26);
  l->setColor({0.25f, 0.25f, 0.3f, 1});
  l->setSize(static_cast<float>(size.width), 40);
  l->setDepth(1);
  text->transform.localPosition = {0, -size.height / 2.0f, 0};
  return root;
}

// Finishes a first-network load after the house delay: it fails when the setting says so,
// otherwise `loaded` marks the core and the owner hears onAdLoaded. Nothing happens once the
// owner is gone.
template <class Core, class Loaded>
void finishLoadLater(const std::shared_ptr<Core>& core, Loaded loaded) {
  // The timer holds the core weakly, so a pending load does not keep a discarded advert's state
  // alive. The owner is checked as well, because its destructor clears that pointer while some
  // other holder may still keep the core. The success event is fired last, since its handler may
  // free the owner; the local shared pointer keeps the core valid until the end.
  std::weak_ptr<Core> weak = core;
  after(loadDelay(), [weak, loaded] {
    auto c = weak.lock();
    if (!c || !c->owner) return;
    if (loadsFail()) return fire(c->owner->onAdFailedToLoad, std::string(kFailText));
    loaded(*c);
    fire(c->owner->onAdLoaded);
  });
}

// Loading and visibility are recorded separately, so the calls may come in either order: show()
// during a load is remembered, and the strip appears when the load finishes. hide() keeps the
// load, so a later show() needs no new one.
class HouseBannerView : public BannerView {
 public:
  explicit HouseBannerView(AdSize size) : core_(std::make_shared<Core>()) {
    core_->owner = this;
    core_->size = size;
  }
  ~HouseBannerView() override { core_->owner = nullptr; }

  void loadAd(AdRequest) override {
    if (!servesEverything()) return;
    finishLoadLater(core_, [](Core& c) {
      c.loaded = true;
      c.refresh();
    });
  }
  void show() override {
    core_->visible = true;
    core_->refresh();
  }
  void hide() override {
    core_->visible = false;
    core_->refresh();
  }

 private:
  struct Core {
    HouseBannerView* owner = nullptr;
    AdSize size;
    bool loaded = false, visible = false;
    engine::ObjectRef strip;
    void refresh() {
      bool on = loaded && visible && servesEverything();
      engine::GameObject* s = strip.get();
      // The strip is made the first time it has to appear, and again if its object has died;
      // otherwise it is just switched on and off.
      if (on && !s) strip = s = makeBannerStrip(size);
      if (s) s->setActive(on);
    }
  };
  std::shared_ptr<Core> core_;
};

class HouseInterstitial : public InterstitialAd {
 public:
  HouseInterstitial() : core_(std::make_shared<Core>()) { core_->owner = this; }
  ~HouseInterstitial() override { core_->owner = nullptr; }

  void loadAd(AdRequest) override {
    if (!servesEverything()) return;
    finishLoadLater(core_, [](Core& c) { c.loaded = true; });
  }
  bool isLoaded() const override { return core_->loaded; }
  void show() override {
    if (!core_->loaded) return;
    // One load pays for one show. Clearing the flag before the card opens means a second show()
    // does nothing until another load has finished.
    core_->loaded = false;
    std::weak_ptr<Core> weak = core_;
    showCard(false, nullptr, [weak] {
      if (auto c = weak.lock(); c && c->owner) fire(c->owner->onAdClosed);
    });
    fire(onAdOpening);
  }

 private:
  struct Core {
    HouseInterstitial* owner = nullptr;
    bool loaded = false;
  };
  std::shared_ptr<Core> core_;
};

// One per process, as the network's own object is; what it loaded belongs to the run that loaded it.
class HouseRewardedVideo : public RewardBasedVideoAd {
 public:
  HouseRewardedVideo() : core_(std::make_shared<Core>()) { core_->owner = this; }
  ~HouseRewardedVideo() override { core_->owner = nullptr; }

  void loadAd(AdRequest, const std::string&) override {
    // Stores the run's serial instead of a flag because this object can outlive a run: a video
    // loaded in run 4 is not reported as loaded in run 5. The serial is read when the load
    // finishes, not when it starts.
    finishLoadLater(core_, [](Core& c) { c.loadedIn = runSerial(); });
  }
  bool isLoaded() const override { return core_->loadedIn != 0 && core_->loadedIn == runSerial(); }
  void show() override {
    if (!isLoaded()) return;
    core_->loadedIn = 0;
    std::weak_ptr<Core> weak = core_;
    showCard(
        true,
        [weak] {
          if (auto c = weak.lock(); c && c->owner) fire(c->owner->onAdRewarded, AdReward{"gold", 50});
        },
        [weak] {
          if (auto c = weak.lock(); c && c->owner) fire(c->owner->onAdClosed);
        });
    fire(onAdOpening);
  }

 private:
  struct Core {
    HouseRewardedVideo* owner = nullptr;
    std::uint64_t loadedIn = 0;  // serial of the run whose load finished; 0: none
  };
  std::shared_ptr<Core> core_;
};

// The unit ids and the requested position are not used; house banners hang from the top edge
// whatever is asked.
class HouseFirstNetwork : public FirstAdNetwork {
 public:
  std::unique_ptr<BannerView> createBanner(const std::string&, AdSize size, AdPosition) override {
    return std::make_unique<HouseBannerView>(size);
  }
  std::unique_ptr<InterstitialAd> createInterstitial(const std::string&) override {
    return std::make_unique<HouseInterstitial>();
  }
  std::shared_ptr<RewardBasedVideoAd> rewardBasedVideo() override { return video_; }

 private:
  std::shared_ptr<HouseRewardedVideo> video_ = std::make_shared<HouseRewardedVideo>();
};

// ---- second network

// Shared by both second-network kinds: loading, the host object and disposal.
template <class Ad>
class HouseSecondAd : public Ad {
 public:
  // Derived classes supply the card kind and translate the protected hooks into their own event
  // names; the timing and the checks stay here. dispose() only sets a flag: a card already on
  // screen stays up, but its countdown and closing are no longer reported. The same goes for a
  // host object that has died, so registerGameObject must come before the load finishes.
  HouseSecondAd() : core_(std::make_shared<Core>()) { core_->owner = this; }
  ~HouseSecondAd() override { core_->owner = nullptr; }

  void registerGameObject(engine::GameObject* host) override { core_->host = host; }
  void dispose() override { core_->disposed = true; }
  void loadAd() override {
    if (core_->disposed || !servesEverything()) return;
    std::weak_ptr<Core> weak = core_;
    after(loadDelay(), [weak] {
      auto c = weak.lock();
      if (!c || !c->live()) return;
      if (loadsFail()) return c->owner->loadFailed(kFailText);
      c->loaded = true;
      c->owner->loaded();
    });
  }
  // Returns false when disposed or not loaded, which the manager takes as its sign to bring the
  // banner back and request a replacement.
  bool show() override {
    if (core_->disposed || !core_->loaded) return false;
    core_->loaded = false;
    std::weak_ptr<Core> weak = core_;
    showCard(
        rewardedKind(),
        [weak] {
          if (auto c = weak.lock(); c && c->live()) c->owner->countedDown();
        },
        [weak] {
          if (auto c = weak.lock(); c && c->live()) c->owner->closed();
        });
    shown();
    return true;
  }

 protected:
  virtual bool rewardedKind() const = 0;
  virtual void loaded() = 0;
  virtual void loadFailed(const std::string& error) = 0;
  virtual void shown() = 0;
  virtual void countedDown() = 0;
  virtual void closed() = 0;

 private:
  struct Core {
    HouseSecondAd* owner = nullptr;
    engine::ObjectRef host;
    bool loaded = false, disposed = false;
    // Events go out only while the object lives, is not disposed and its host object lives.
    bool live() const { return owner && !disposed && host; }
  };
  std::shared_ptr<Core> core_;
};

class HouseSecondInterstitial : public HouseSecondAd<SecondInterstitialAd> {
 protected:
  bool rewardedKind() const override { return false; }
  void loaded() override { fire(interstitialAdDidLoad); }
  void loadFailed(const std::string& e) override { fire(interstitialAdDidFailWithError, e); }
  void shown() override { fire(interstitialAdWillLogImpression); }
  void countedDown() override {}
  void closed() override { fire(interstitialAdDidClose); }
};

// The success event comes when the countdown ends, before the player can close the card. The
// click, fail and activity-destroyed events are not raised by this class.
class HouseSecondVideo : public HouseSecondAd<SecondRewardedVideoAd> {
 protected:
  bool rewardedKind() const override { return true; }
  void loaded() override { fire(rewardedVideoAdDidLoad); }
  void loadFailed(const std::string& e) override { fire(rewardedVideoAdDidFailWithError, e); }
  void shown() override { fire(rewardedVideoAdWillLogImpression); }
  void countedDown() override { fire(rewardedVideoAdDidSucceed); }
  void closed() override { fire(rewardedVideoAdDidClose); }
};

class HouseSecondNetwork : public SecondAdNetwork {
 public:
  bool isInitialized() const override { return initialized_; }
  void initialize() override { initialized_ = true; }
  std::unique_ptr<SecondInterstitialAd> createInterstitial(const std::string&) override {
    return std::make_unique<HouseSecondInterstitial>();
  }
  std::unique_ptr<SecondRewardedVideoAd> createRewardedVideo(const std::string&, const std::string&) override {
    return std::make_unique<HouseSecondVideo>();
  }

 private:
  bool initialized_ = false;
};

}  // namespace

// Takes the tallest visible strip, not the sum, because strips share the same top edge: with
// heights of 50 and 250 both showing, the result is 250. With none showing it is 0.
float bannerRoomAtTop() {
  const std::uint64_t serial = engine::Engine::current().serial();
  float room = 0;
  for (const MadeBanner& b : madeBanners) {
    if (b.engine != serial) continue;
    engine::GameObject* o = b.root.get();
    if (!o || o->destroyed() || !o->activeInHierarchy()) continue;
    if (engine::GameObject* strip = o->findChild("Strip"))
      if (auto* s = strip->getComponent<engine::Sprite>()) room = std::max(room, s->height());
  }
  return room;
}

// Still true for the rest of the frame in which a card was destroyed, so the Back press that
// closed it does not also act on the screen below. A card destroyed in frame 812 gives true in 812
// and false from 813, unless another is up. A closedOnFrame of 0 means no card has been destroyed
// yet.
bool advertHoldsBackKey() {
  const CardsUp& c = cardsUp();
  return c.count > 0 || (c.closedOnFrame != 0 && c.closedOnFrame == engine::Engine::current().frameCount());
}

// Must run before the manager's Init, which fetches the networks once. A repeated call makes new
// network objects, including a new rewarded video with nothing loaded.
void installHouseAdverts() {
  AdNetworks::install(std::make_shared<HouseFirstNetwork>(), std::make_shared<HouseSecondNetwork>());
}

}  // namespace game
