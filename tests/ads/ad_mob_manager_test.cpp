/*
 * Drives the advert manager against two scripted advert networks and checks what it does to
 * banners, log lines, global flags and other game objects. The fixture fills the global settings
 * and installs the networks, a test calls Init, and then it plays the SDK's part by finishing
 * loads and by opening, rewarding or closing adverts on the scripted objects. Effects are read
 * back from those objects, from Vars, from captured log lines and from a record that receiver
 * components append to. Time moves only when a test steps the headless host, so delayed outcomes
 * need an explicit advance. Table tests start a fresh run per row unless their rows overwrite or
 * deliberately build on the shared state.
 */
#include "engine/io/kv_store.h"
#include "game/services/language.h"
#include "game/ads/ad_mob_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/scripted_network.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/platform/headless_host.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"
#include "support/scoped_env.h"

namespace {

using ads_test::ScriptedFirstNetwork;
using ads_test::ScriptedSecondNetwork;
using game::AdMobManager;
using game::Vars;

// Prefix of 48 dashes that marks many of the second network's log lines. The tests use it both to
// build expected lines and to pick those lines out of a capture.
const std::string kRule(48, '-');

// Stands in for a screen object: records "<object>.<notification>" for every notification it gets.
class Receiver : public engine::Behaviour {
 public:
  // Handlers are registered under the names the manager sends, so a notification missing from this
  // list would not show up in the record. The vector is borrowed from the fixture, which clears it
  // between cases instead of replacing it, so the pointer stays good across runs.
  explicit Receiver(std::vector<std::string>* record) : record_(record) {
    handles("adBtnEnable", &Receiver::adBtnEnable);
    handles("showAdComplete", &Receiver::showAdComplete);
    handles("showAdCancel", &Receiver::showAdCancel);
    handles("pauseGame", &Receiver::pauseGame);
  }
  void adBtnEnable() { note("adBtnEnable"); }
  void showAdComplete() { note("showAdComplete"); }
  void showAdCancel() { note("showAdCancel"); }
  void pauseGame() { note("pauseGame"); }

 private:
  // The object's name goes in front because the same component sits on three objects; without it
  // the record could not tell LevelManager.showAdComplete from StageManager.showAdComplete.
  void note(const std::string& what) { record_->push_back(gameObject().name + "." + what); }
  std::vector<std::string>* record_;
};

class AdMobManagerTest : public ::testing::Test {
 public:  // the table cases below reach in
  // Android with country US is the baseline; tests that need another platform or other networks
  // change them after this and before Init. Both networks have to be installed by then, because
  // Init is what creates the banners, interstitials and videos.
  void SetUp() override {
    Vars::reset();
    engine::Settings::clear();
    engine::Settings::set("device.platform", "android");
    engine::Settings::set("device.country", "US");
    game::AdNetworks::install(first, second);
  }
  // Networks, settings and Vars are global, so whatever is left here would leak into the next
  // test. freshRun() also calls this between table rows.
  void TearDown() override {
    game::AdNetworks::clear();
    engine::Settings::clear();
    Vars::reset();
  }

  AdMobManager& ads() { return *AdMobManager::Instance(); }
  // Kept apart from SetUp so that a test can first create receivers, change the platform or swap
  // networks, all of which must be in place when Init runs.
  AdMobManager& initialised() {
    ads().Init();
    return ads();
  }
  // Banners are identified by creation order: index 0 is the 320x50 one and index 1 the 300x250
  // one. Both accessors need Init to have run with the first network installed, since the list is
  // filled there.
  ads_test::ScriptedBanner& top() { return *first->banners.at(0); }
  ads_test::ScriptedBanner& large() { return *first->banners.at(1); }
  // The three screen objects the manager talks to, in the order they are made.
  void makeReceivers() {
    // This order does not decide the delivery order: adBtnEnable is expected at Panel_shop first
    // and LevelManager last, while showAdComplete is expected at LevelManager before StageManager.
    for (const char* name : {"LevelManager", "StageManager", "Panel_shop"})
      receivers.push_back(host.engine().createObject(name));
    for (auto* o : receivers) o->addComponent<Receiver>(&record);
  }

  // A new run of the app with new networks, for table cases.
  void freshRun() {
    // The new networks must exist before SetUp() installs them. SetUp() is virtual, so a derived
    // fixture's extra preparation runs again for each row too. The receiver pointers belong to the
    // run that just ended and are dropped, which means a row that needs receivers has to call
    // makeReceivers() again.
    TearDown();
    first = std::make_shared<ScriptedFirstNetwork>();
    second = std::make_shared<ScriptedSecondNetwork>();
    SetUp();
    host.restart();
    receivers.clear();
    record.clear();
  }

  // Shared with the installed networks, so a test can script events and read counters on the same
  // objects the manager uses.
  std::shared_ptr<ScriptedFirstNetwork> first = std::make_shared<ScriptedFirstNetwork>();
  std::shared_ptr<ScriptedSecondNetwork> second = std::make_shared<ScriptedSecondNetwork>();
  engine::HeadlessHost host;
  // Plain pointers to objects created through the engine; the fixture does not delete them.
  std::vector<engine::GameObject*> receivers;
  // Loading a video already adds adBtnEnable entries, so tests clear this just before the step
  // they want to observe.
  std::vector<std::string> record;
};

TEST_F(AdMobManagerTest, InitSetsUpBothNetworksOnceAndASecondInitChangesNothing) {
  engine::LogCapture log;
  AdMobManager& m = initialised();
  // The second call is the point of the test: the counts below would show 2 log lines, 4 banners
  // or 2 loads if Init repeated its work.
  m.Init();
  EXPECT_TRUE(m.isInit);
  EXPECT_EQ(log.count("admob manager init"), 1);

  ASSERT_EQ(first->banners.size(), 2u);
  EXPECT_EQ(top().size.width, 320);
  EXPECT_EQ(top().size.height, 50);
  EXPECT_EQ(large().size.width, 300);
  EXPECT_EQ(large().size.height, 250);
  // Both banners share the top position and are loaded up front, so switching between them is a
  // matter of visibility alone.
  for (auto* b : first->banners) {
    EXPECT_EQ(b->position, game::AdPosition::Top);
    EXPECT_EQ(b->unitId, m.MY_BANNERS_AD_UNIT_ID);
    EXPECT_EQ(b->loads, 1);
    EXPECT_FALSE(b->optionsSeen);
  }
  EXPECT_TRUE(top().visible);
  EXPECT_FALSE(large().visible);
  ASSERT_NE(first->interstitial, nullptr);
  EXPECT_EQ(first->interstitial->unitId, m.MY_INTERSTISIALS_AD_UNIT_ID);
  EXPECT_EQ(first->interstitial->loads, 1);
  EXPECT_EQ(first->video->loadedUnits, std::vector<std::string>{m.MY_REWARD_AD_UNIT_ID});
  EXPECT_EQ(second->initializeCalls, 1);
  EXPECT_EQ(second->interstitialsMade, 1);
  EXPECT_EQ(second->videosMade, 1);
  EXPECT_EQ(second->interstitial()->placementId, m.FB_INTERSTITIAL_PLACEMENT_ID);
  EXPECT_EQ(second->video()->placementId, m.FB_REWARD_PLACEMENT_ID);
  EXPECT_EQ(second->video()->rewardData, "");
  EXPECT_TRUE(second->video()->host.get() == &m.gameObject()) << "callbacks are hosted by the manager's object";
  EXPECT_EQ(second->interstitial()->loads, 1);
  EXPECT_EQ(second->video()->loads, 1);

  std::vector<std::string> secondLines;
  // rfind with position 0 can match only at the start, so this is a prefix test. The 48 dashes are
  // then cut off, leaving for example "FB_RewardAd", and the order of the steps is compared as
  // well as their presence.
  for (const auto& l : log.lines())
    if (l.rfind(kRule, 0) == 0) secondLines.push_back(l.substr(kRule.size()));
  EXPECT_EQ(secondLines, (std::vector<std::string>{"facebookAdInit", "Initialize", "FB_InterstitialAd", "FB_RewardAd"}));
}

TEST_F(AdMobManagerTest, AnInitialisedSecondNetworkIsNotInitialisedAgain) {
  // Has to be set before Init, which looks at it to decide whether to initialise the network.
  second->initialized = true;
  engine::LogCapture log;
  initialised();
  EXPECT_EQ(second->initializeCalls, 0);
  EXPECT_FALSE(log.contains(kRule + "Initialize"));
}

TEST_F(AdMobManagerTest, OnLinuxOnlyTheFirstNetworkIsUsedAndBannersStayAsTheyAre) {
  engine::Settings::set("device.platform", "linux");
  AdMobManager& m = initialised();
  // One sum covers three counters: none can go below zero, so a total of 0 means each of them is
  // 0.
  EXPECT_EQ(second->interstitialsMade + second->videosMade + second->initializeCalls, 0);
  // On Android this call would hide the top banner and show the large one, so an unchanged pair
  // proves that it did nothing here.
  m.bannerShow_2();
  EXPECT_TRUE(top().visible) << "shown by Init itself, untouched by the banner calls";
  EXPECT_FALSE(large().visible);
  // With the load finished, a missing advert cannot be the reason that nothing is shown; what
  // remains is the platform.
  first->interstitial->finishLoad();
  m.ShowInterstitialAd();
  EXPECT_EQ(first->interstitial->shows, 0);
  EXPECT_FALSE(Vars::isShowAd);
  // The rewarded video works everywhere: it is how gold is earned on the desktop.
  first->video->finishLoad();
  EXPECT_TRUE(m.isRewardAdsReady());
  m.rewardAdsShow();
  EXPECT_EQ(first->video->shows, 1);
}

TEST_F(AdMobManagerTest, BannerOperations) {
  struct Case {
    const char* name;
    void (AdMobManager::*op)();
    bool topBefore, largeBefore, topAfter, largeAfter;
  };
  // Rows that should change a banner start it in the opposite state. The two bannerShow rows
  // differ only in the large banner, which must come out as it went in: true stays true and false
  // stays false.
  const Case cases[] = {
      {"bannerShow_1", &AdMobManager::bannerShow_1, false, true, true, false},
      {"bannerShow_2", &AdMobManager::bannerShow_2, true, false, false, true},
      {"bannerShow keeps the large one", &AdMobManager::bannerShow, false, true, true, true},
      {"bannerShow keeps it hidden", &AdMobManager::bannerShow, false, false, true, false},
      {"bannerHide", &AdMobManager::bannerHide, true, true, false, false},
  };
  AdMobManager& m = initialised();
  // One Init serves all rows, because each row overwrites both visibility flags before its call.
  for (const auto& c : cases) {
    top().visible = c.topBefore;
    large().visible = c.largeBefore;
    (m.*c.op)();
    EXPECT_EQ(top().visible, c.topAfter) << c.name;
    EXPECT_EQ(large().visible, c.largeAfter) << c.name;
  }
  // The 2 is one load per banner, both made by Init.
  EXPECT_EQ(top().loads + large().loads, 2) << "banners are never reloaded";
}

TEST_F(AdMobManagerTest, InterstitialBeforeAnyLoadFinishedShowsNothingAndTheTopBanner) {
  AdMobManager& m = initialised();
  // Puts the large banner up first, so that the switch back to the top banner is visible in the
  // result.
  m.bannerShow_2();
  m.ShowInterstitialAd();
  EXPECT_EQ(first->interstitial->shows, 0);
  EXPECT_EQ(first->interstitial->loads, 1) << "the first load is still under way";
  EXPECT_TRUE(top().visible);
  EXPECT_FALSE(large().visible);
}

TEST_F(AdMobManagerTest, InterstitialAfterAFailedLoadShowsNothingLoadsAgainAndShowsTheTopBanner) {
  engine::LogCapture log;
  AdMobManager& m = initialised();
  // The ready flag says that a load has ended, not that an advert is there. Here it is true and
  // still nothing may be shown, so the flag alone is not enough to decide on showing.
  first->interstitial->failLoad("no fill");
  EXPECT_TRUE(m.IsInterstisialsAdReady) << "a failed load counts as finished";
  m.bannerShow_2();
  m.ShowInterstitialAd();
  EXPECT_EQ(first->interstitial->shows, 0);
  // One load from Init plus one new attempt. Without the retry a single failed load would leave
  // the game without interstitials for the rest of the run.
  EXPECT_EQ(first->interstitial->loads, 2);
  EXPECT_TRUE(top().visible);
  EXPECT_FALSE(large().visible);
  EXPECT_FALSE(Vars::isShowAd);
  EXPECT_TRUE(log.contains("no fill"));
}

TEST_F(AdMobManagerTest, FirstNetworkInterstitialShowOpenAndClose) {
  AdMobManager& m = initialised();
  first->interstitial->finishLoad();
  // The show hides both banners and raises isShowAd, opening clears the ready flag, and closing
  // brings the top banner back, lowers isShowAd and starts load number 2.
  m.ShowInterstitialAd();
  EXPECT_EQ(first->interstitial->shows, 1);
  EXPECT_FALSE(top().visible);
  EXPECT_FALSE(large().visible);
  EXPECT_TRUE(Vars::isShowAd);
  first->interstitial->open();
  EXPECT_FALSE(m.IsInterstisialsAdReady);
  // Set by hand because the show has just hidden it. If it stayed hidden, the test could not tell
  // whether closing leaves the large banner alone or hides it.
  large().visible = true;
  first->interstitial->close();
  EXPECT_TRUE(top().visible);
  EXPECT_TRUE(large().visible) << "closing shows the top banner and leaves the large one";
  EXPECT_EQ(first->interstitial->loads, 2);
  EXPECT_FALSE(Vars::isShowAd);
}

TEST_F(AdMobManagerTest, TheSecondNetworkIsPreferredWhenBothHoldAnAdvert) {
  makeReceivers();
  engine::LogCapture log;
  AdMobManager& m = initialised();
  first->interstitial->finishLoad();
  second->interstitial()->finishLoad();
  m.ShowInterstitialAd();
  EXPECT_EQ(second->interstitial()->shows, 1);
  EXPECT_EQ(first->interstitial->shows, 0);
  EXPECT_TRUE(log.contains("ShowFBInterstitial"));
  EXPECT_FALSE(top().visible);
  // Unlike a first-network interstitial, one from the second network does not raise isShowAd, so
  // an app pause during it still pauses the game.
  EXPECT_FALSE(Vars::isShowAd);
  EXPECT_FALSE(m.isFB_InterstitialAd);

  first->video->finishLoad();
  second->video()->finishLoad();
  // Kept because second->video() returns the replacement once this one has been closed.
  auto* shownVideo = second->video();
  m.rewardAdsShow();
  EXPECT_EQ(shownVideo->shows, 1);
  EXPECT_EQ(first->video->shows, 0);
  EXPECT_FALSE(m.isFB_Reward);
  // Lets pending work run out, then drops the adBtnEnable entries caused by the two loads, so the
  // record holds just what the close brings about.
  host.advance(2.0);
  record.clear();
  shownVideo->close();
  // Checked before time moves on, since a disposed object may be freed on the next frame.
  EXPECT_TRUE(shownVideo->disposed);
  EXPECT_EQ(second->videosMade, 2) << "a new video object loads at once";
  EXPECT_TRUE(top().visible);
  host.advance(0.6);
  EXPECT_EQ(record, (std::vector<std::string>{"LevelManager.showAdComplete", "StageManager.showAdComplete"}));
  // The first network's video was never shown, so it is still loaded and keeps rewarded adverts
  // available while the second network's replacement has yet to finish loading.
  EXPECT_TRUE(first->video->isLoaded());
  EXPECT_TRUE(m.isRewardAdsReady());
}

TEST_F(AdMobManagerTest, NotificationsReachExactlyTheirReceiversInOrder) {
  // What prepare causes is cleared from the record, what act causes is compared. That is why the
  // same load can be the tested action in one row and mere preparation in another.
  struct Case {
    const char* name;
    std::function<void(AdMobManagerTest&)> prepare;  // before recording starts
    std::function<void(AdMobManagerTest&)> act;
    std::vector<std::string> expected;
  };
  // Order counts, because the vectors are compared element by element.
  const std::vector<std::string> enable{"Panel_shop.adBtnEnable", "StageManager.adBtnEnable",
                                        "LevelManager.adBtnEnable"};
  const std::vector<std::string> complete{"LevelManager.showAdComplete", "StageManager.showAdComplete"};
  auto loadFirst = [](AdMobManagerTest& t) { t.first->video->finishLoad(); };
  auto loadSecond = [](AdMobManagerTest& t) { t.second->video()->finishLoad(); };
  const std::vector<Case> cases{
      {"first video loaded", nullptr, loadFirst, enable},
      {"second video loaded", nullptr, loadSecond, enable},
      {"first video watched", loadFirst,
       [](AdMobManagerTest& t) {
         t.ads().rewardAdsShow();
         t.first->video->open();
         t.first->video->reward();
         t.first->video->close();
       },
       complete},
      {"first video closed before its reward", loadFirst,
       [](AdMobManagerTest& t) {
         t.ads().rewardAdsShow();
         // Closed with no reward event, so the outcome is a cancel, and that goes to LevelManager
         // alone.
         t.first->video->close();
       },
       {"LevelManager.showAdCancel"}},
      {"second video closed", loadSecond,
       [](AdMobManagerTest& t) {
         t.ads().rewardAdsShow();
         // For the second network the close itself counts as watched; no separate success event is
         // raised here.
         t.second->video()->close();
       },
       complete},
      {"app paused", nullptr, [](AdMobManagerTest& t) { t.host.appPause(true); }, {"LevelManager.pauseGame"}},
      {"app resumed", nullptr, [](AdMobManagerTest& t) { t.host.appPause(false); }, {}},
  };
  // Seven rows run twice, which makes 14 fresh runs. In the second pass the same events occur but
  // the receivers are inactive, and an inactive object must get no notification, so each expected
  // list becomes empty.
  for (bool active : {true, false}) {
    for (const auto& c : cases) {
      freshRun();
      makeReceivers();
      for (auto* o : receivers) o->setActive(active);
      initialised();
      if (c.prepare) c.prepare(*this);
      record.clear();
      c.act(*this);
      // The outcome of a video is reported half a second after its close, so 0.6 is just long
      // enough to include it.
      host.advance(0.6);
      EXPECT_EQ(record, active ? c.expected : std::vector<std::string>{})
          << c.name << (active ? "" : " (receivers inactive)");
    }
  }
}

TEST_F(AdMobManagerTest, TheOutcomeIsReadHalfASecondAfterTheClose) {
  makeReceivers();
  initialised();
  first->video->finishLoad();
  ads().rewardAdsShow();
  // At this moment no reward has been given, so an outcome decided right at the close would be a
  // cancel.
  first->video->close();
  record.clear();
  // A single frame falls short of the half second, so nothing may have been sent yet.
  host.frame();
  EXPECT_TRUE(record.empty());
  first->video->reward();  // a late reward still counts: the flags are read when the call runs
  host.advance(0.6);
  EXPECT_EQ(record, (std::vector<std::string>{"LevelManager.showAdComplete", "StageManager.showAdComplete"}));
}

TEST_F(AdMobManagerTest, ASecondVideoLoadingBeforeTheOutcomeIsReadDoesNotLoseIt) {
  makeReceivers();
  AdMobManager& m = initialised();
  second->video()->finishLoad();
  m.rewardAdsShow();
  second->video()->close();
  second->video()->finishLoad();  // the replacement loads within the half second
  // Loading the replacement resets this flag while the outcome is still pending. The manager
  // therefore has to keep the outcome apart from it, or the watched video would be reported as
  // cancelled.
  EXPECT_FALSE(m.isFB_completedRewardAd);
  record.clear();
  host.advance(0.6);
  EXPECT_EQ(record, (std::vector<std::string>{"LevelManager.showAdComplete", "StageManager.showAdComplete"}));
  // Read once: another read finds nothing watched.
  record.clear();
  // Runs the delayed step directly. The first read used up the outcome, so this one reports a
  // cancel and a single video cannot pay out twice.
  m.continueGame();
  EXPECT_EQ(record, std::vector<std::string>{"LevelManager.showAdCancel"});
}

TEST_F(AdMobManagerTest, AnOutcomeIsReadOnceForTheVideoItBelongsTo) {
  makeReceivers();
  AdMobManager& m = initialised();
  const std::vector<std::string> complete{"LevelManager.showAdComplete", "StageManager.showAdComplete"};
  const std::vector<std::string> cancel{"LevelManager.showAdCancel"};
  // A second-network video watched; its replacement fails to load.
  second->video()->finishLoad();
  m.rewardAdsShow();
  second->video()->close();
  // With no second-network video available, the shows in the loop below fall back to the first
  // network.
  second->video()->failLoad("no fill");
  record.clear();
  host.advance(0.6);
  EXPECT_EQ(record, complete);
  // Later first-network videos closed before their reward earn nothing; one watched earns once.
  for (bool rewarded : {false, false, true, false}) {
    // Two abandoned rounds come first to show that the second network's earlier success does not
    // carry over. The abandoned round after the rewarded one shows the same for the first
    // network's own reward. The trace names the kind of round that failed.
    SCOPED_TRACE(rewarded ? "rewarded" : "abandoned");
    // Each round needs its own finished load, since the previous video has been used up.
    first->video->finishLoad();
    m.rewardAdsShow();
    first->video->open();
    if (rewarded) first->video->reward();
    first->video->close();
    record.clear();
    host.advance(0.6);
    EXPECT_EQ(record, rewarded ? complete : cancel);
  }
}

TEST_F(AdMobManagerTest, SecondVideoActivityDestroyedBeforeCloseReplacesItSilently) {
  makeReceivers();
  AdMobManager& m = initialised();
  second->video()->finishLoad();
  m.rewardAdsShow();
  EXPECT_FALSE(top().visible);
  record.clear();
  // The activity goes away without a close, so there is no outcome to report, but the manager must
  // still restore the banner and make a second video, or rewarded adverts from this network would
  // end here.
  second->video()->activityDestroyed();
  EXPECT_FALSE(m.isFB_Reward);
  EXPECT_TRUE(top().visible);
  EXPECT_EQ(second->videosMade, 2);
  // Waits past the half second, so that an outcome wrongly scheduled by this event would turn up
  // in the record.
  host.advance(0.6);
  EXPECT_TRUE(record.empty());
}

TEST_F(AdMobManagerTest, PauseRuleDuringEachKindOfAdvert) {
  struct Case {
    const char* name;
    std::function<void(AdMobManagerTest&)> show;
    bool pauses;
  };
  // The only kind that suppresses the pause is an open first-network interstitial, the one that
  // raises isShowAd. Once it is closed the flag is down and pausing works again; rewarded videos
  // of either network do not suppress it.
  const std::vector<Case> cases{
      {"no advert", [](AdMobManagerTest&) {}, true},
      {"first-network interstitial",
       [](AdMobManagerTest& t) {
         t.first->interstitial->finishLoad();
         t.ads().ShowInterstitialAd();
         t.first->interstitial->open();
       },
       false},
      {"first-network interstitial closed",
       [](AdMobManagerTest& t) {
         t.first->interstitial->finishLoad();
         t.ads().ShowInterstitialAd();
         t.first->interstitial->open();
         t.first->interstitial->close();
       },
       true},
      {"second-network interstitial",
       [](AdMobManagerTest& t) {
         t.second->interstitial()->finishLoad();
         t.ads().ShowInterstitialAd();
       },
       true},
      {"first-network rewarded video",
       [](AdMobManagerTest& t) {
         t.first->video->finishLoad();
         t.ads().rewardAdsShow();
         t.first->video->open();
       },
       true},
      {"second-network rewarded video",
       [](AdMobManagerTest& t) {
         t.second->video()->finishLoad();
         t.ads().rewardAdsShow();
       },
       true},
  };
  for (const auto& c : cases) {
    freshRun();
    makeReceivers();
    initialised();
    c.show(*this);
    // Showing a video required loading it, which notified the receivers; only what the pause
    // itself sends is of interest.
    record.clear();
    host.appPause(true);
    // Compared without advancing the host, so pauseGame has to be sent at once and not after a
    // delay.
    EXPECT_EQ(record, c.pauses ? std::vector<std::string>{"LevelManager.pauseGame"} : std::vector<std::string>{})
        << c.name;
  }
}

TEST_F(AdMobManagerTest, SecondNetworkLogLines) {
  struct Case {
    const char* name;
    std::function<void(ScriptedSecondNetwork&)> act;
    std::vector<std::string> lines;
  };
  // The rows share one Init and depend on their order. The last row is an activity destroyed after
  // the close in the row before it, so it logs one line and makes no video; two rows earlier,
  // without a close, the same event also logs FB_RewardAd for the replacement.
  const std::vector<Case> cases{
      {"interstitial loaded", [](ScriptedSecondNetwork& n) { n.interstitial()->finishLoad(); },
       {kRule + "InterstitialAdDidLoad", "Interstitial ad loaded."}},
      {"interstitial failed", [](ScriptedSecondNetwork& n) { n.interstitial()->failLoad("No fill"); },
       {kRule + "InterstitialAdDidFailWithError", "Interstitial ad failed to load with error: No fill"}},
      {"interstitial impression", [](ScriptedSecondNetwork& n) { n.interstitial()->impression(); },
       {"Interstitial ad logged impression."}},
      {"interstitial clicked", [](ScriptedSecondNetwork& n) { n.interstitial()->click(); },
       {"Interstitial ad clicked."}},
      {"interstitial closed", [](ScriptedSecondNetwork& n) { n.interstitial()->close(); },
       {"Interstitial ad did close.", kRule + "FB_InterstitialAd"}},
      {"video loaded", [](ScriptedSecondNetwork& n) { n.video()->finishLoad(); }, {kRule + "RewardedVideoAdDidLoad"}},
      {"video failed", [](ScriptedSecondNetwork& n) { n.video()->failLoad("No fill"); },
       {kRule + "RewardedVideoAdDidFailWithError", "reward load failed"}},
      {"video impression", [](ScriptedSecondNetwork& n) { n.video()->impression(); },
       {kRule + "RewardedVideoAdWillLogImpression"}},
      {"video success logs nothing", [](ScriptedSecondNetwork& n) { n.video()->succeed(); }, {}},
      {"video activity destroyed", [](ScriptedSecondNetwork& n) { n.video()->activityDestroyed(); },
       {kRule + "RewardedVideoAdActivityDestroyed", kRule + "FB_RewardAd"}},
      {"video closed", [](ScriptedSecondNetwork& n) { n.video()->close(); },
       {kRule + "RewardedVideoAdDidClose", kRule + "FB_RewardAd"}},
      {"activity destroyed after a close", [](ScriptedSecondNetwork& n) { n.video()->activityDestroyed(); },
       {kRule + "RewardedVideoAdActivityDestroyed"}},
  };
  initialised();
  for (const auto& c : cases) {
    // A new capture per row keeps earlier lines out, and comparing the whole list makes an
    // unexpected extra line fail too.
    engine::LogCapture log;
    c.act(*second);
    EXPECT_EQ(log.lines(), c.lines) << c.name;
  }
}

TEST_F(AdMobManagerTest, EventsOfADisposedSecondNetworkObjectAreIgnored) {
  AdMobManager& m = initialised();
  auto* old = second->interstitial();
  // Closing disposes of this object and creates another. The old pointer stays usable until the
  // next frame, which is what allows the late event below.
  old->close();
  ASSERT_NE(second->interstitial(), old);
  old->disposed = false;  // a misbehaving network that raises after dispose
  old->finishLoad();
  EXPECT_FALSE(m.isFB_InterstitialAd);
  // Freeing is put off to the next frame because the object may still be inside its own event when
  // it is disposed. Afterwards one object is left, the replacement.
  host.frame();
  EXPECT_EQ(second->liveInterstitials->size(), 1u) << "the disposed object is freed on the next frame";
}

TEST_F(AdMobManagerTest, AFailedSecondNetworkShowRestoresTheBannerAndLoadsAnew) {
  AdMobManager& m = initialised();
  second->interstitial()->finishLoad();
  second->interstitial()->loaded = false;  // expired meanwhile: show() refuses
  m.ShowInterstitialAd();
  // One interstitial from Init and one made after the refused show. The banner must come back as
  // well, because no close event will follow to restore it.
  EXPECT_EQ(second->interstitialsMade, 2);
  EXPECT_TRUE(top().visible);
  EXPECT_FALSE(m.isFB_InterstitialAd);
}

// An interstitial whose SDK opens and closes inside show(): the manager must finish its own call
// (which sets Vars::isShowAd) before the close clears it again.
struct EagerInterstitial : ads_test::ScriptedInterstitial {
  // The base call comes first so that the show is counted; the two events are then raised while
  // the manager is still inside its own call to show().
  void show() override {
    ScriptedInterstitial::show();
    open();
    close();
  }
};
struct EagerFirstNetwork : ScriptedFirstNetwork {
  // The raw pointer is taken before ownership passes to the caller, so the test can go on
  // scripting the interstitial. It is valid as long as the caller keeps the object.
  std::unique_ptr<game::InterstitialAd> createInterstitial(const std::string& unit) override {
    auto i = std::make_unique<EagerInterstitial>();
    i->unitId = unit;
    interstitial = i.get();
    return i;
  }
};

TEST_F(AdMobManagerTest, EventsRaisedInsideACallActAfterIt) {
  auto eager = std::make_shared<EagerFirstNetwork>();
  // Takes the place of the first network from SetUp and must come before Init, which asks the
  // installed network for its interstitial.
  game::AdNetworks::install(eager, second);
  AdMobManager& m = initialised();
  eager->interstitial->finishLoad();
  m.ShowInterstitialAd();
  host.frame();
  // If the close were handled inside show(), the manager would set isShowAd afterwards and it
  // would stay true, which would suppress pausing from then on.
  EXPECT_FALSE(Vars::isShowAd);
  EXPECT_FALSE(m.IsInterstisialsAdReady);
  EXPECT_TRUE(eager->banners.at(0)->visible);
  EXPECT_EQ(eager->interstitial->loads, 2);
}

TEST_F(AdMobManagerTest, WithoutNetworksNothingBreaks) {
  // Undoes the installation from SetUp. Each call below must then cope with missing adverts, and
  // the gaps are reported through the log.
  game::AdNetworks::clear();
  engine::LogCapture log;
  AdMobManager& m = initialised();
  m.bannerShow_1();
  m.bannerShow_2();
  m.ShowInterstitialAd();
  m.rewardAdsShow();
  EXPECT_FALSE(m.isRewardAdsReady());
  EXPECT_TRUE(log.contains("no first advert network installed"));
  EXPECT_TRUE(log.contains("no second advert network installed"));
}

class CountryCodeTest : public AdMobManagerTest {
 protected:
  // Clears the locale variables so that results do not depend on the machine running the tests. As
  // freshRun() calls SetUp(), each row starts from this state as well.
  void SetUp() override {
    AdMobManagerTest::SetUp();
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) env.unset(v);
  }
  testsupport::ScopedEnv env;
};

// The phone speaks its country's language; the desktop its locale's (LC_ALL before LC_MESSAGES
// before LANG), whatever country it reports; the player's choice overrides both.
TEST_F(CountryCodeTest, FromTheCountryOnAndroidTheLocalesLanguageOnLinuxOrThePlayersChoice) {
  struct Case {
    const char* platform;
    const char* country;  // nullptr: unset, the locale decides
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* choice;   // the stored "language", nullptr: none
    const char* expected;
  };
  // Rows are chosen so that sources disagree. Android with US and a Korean locale gives "en", so
  // the country wins; Linux with JP and no locale also gives "en", so the country is ignored
  // there. The stored choices "system" and "klingon" name no supported language and fall through
  // to the Japanese locale, giving "jp".
  const Case cases[] = {
      {"android", "KR", nullptr, nullptr, nullptr, nullptr, "kr"},
      {"android", "jp", nullptr, nullptr, nullptr, nullptr, "jp"},
      {"android", "US", nullptr, nullptr, "ko_KR.UTF-8", nullptr, "en"},
      {"android", nullptr, nullptr, nullptr, "ko_KR.UTF-8", nullptr, "kr"},
      {"android", nullptr, nullptr, nullptr, "ja_JP.UTF-8", nullptr, "jp"},
      {"android", nullptr, nullptr, nullptr, "de_DE.UTF-8", nullptr, "en"},
      {"android", nullptr, nullptr, nullptr, "C", nullptr, "en"},
      {"android", nullptr, nullptr, nullptr, nullptr, nullptr, "en"},
      {"android", "KR", nullptr, nullptr, nullptr, "jp", "jp"},
      {"linux", "KR", nullptr, nullptr, "ko_KR.UTF-8", nullptr, "kr"},
      {"linux", "JP", nullptr, nullptr, nullptr, nullptr, "en"},
      {"linux", "US", nullptr, nullptr, "ja_JP.UTF-8", nullptr, "jp"},
      {"linux", nullptr, nullptr, nullptr, "ko", nullptr, "kr"},
      {"linux", nullptr, nullptr, nullptr, "de_DE.UTF-8", nullptr, "en"},
      {"linux", nullptr, nullptr, "ja_JP.UTF-8", "ko_KR.UTF-8", nullptr, "jp"},
      {"linux", nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", "ko_KR.UTF-8", nullptr, "en"},
      {"linux", nullptr, nullptr, nullptr, "ko_KR.UTF-8", "en", "en"},
      {"linux", nullptr, nullptr, nullptr, "de_DE.UTF-8", "kr", "kr"},
      {"linux", nullptr, nullptr, nullptr, "ja_JP.UTF-8", "system", "jp"},
      {"linux", nullptr, nullptr, nullptr, "ja_JP.UTF-8", "klingon", "jp"},
  };
  for (const auto& c : cases) {
    freshRun();
    engine::Settings::set("device.platform", c.platform);
    // SetUp has just stored "US", so a row without a country must erase it. Otherwise the Android
    // row with only a Korean locale would yield "en" instead of "kr".
    if (c.country)
      engine::Settings::set("device.country", c.country);
    else
      engine::Settings::erase("device.country");
    const std::pair<const char*, const char*> locale[] = {{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
    for (const auto& [var, value] : locale) {
      if (value) env.set(var, value);
      else env.unset(var);
    }
    // SetUp and TearDown do not touch the stored choice, so a row without one deletes it
    // explicitly, which keeps a "jp" from an earlier row out of this one.
    if (c.choice)
      engine::prefs().setString(game::language::KEY, c.choice);
    else
      engine::prefs().deleteKey(game::language::KEY);
    // Init works out the country code, so platform, country, locale and choice all have to be in
    // place before this call.
    ads().Init();
    EXPECT_EQ(Vars::countryCode, c.expected) << c.platform << " " << (c.country ? c.country : "-") << " "
                                             << (c.lang ? c.lang : "-") << " " << (c.choice ? c.choice : "-");
  }
}

}  // namespace
