// Screen flow: the back key's order, pause and resume, replay and next with interstitial pacing,
// the review prompt's counts, the way home, the app going to the background, reopening.
#include "ads/scripted_network.h"
#include "engine/io/settings.h"
#include "engine/platform/device.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "play/level_fixture.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

class FlowTest : public LevelTest {};

TEST_F(FlowTest, BackKeyTakesTheFirstOpenPanelInOrder) {
  writePicture(1, solid(2, 2));
  LevelManager& m = open(1);
  struct Case {
    bool review, shop, unpick, bomb, restart, pause;
    const char* action;
  };
  // Each row clears the flag that won in the row before and leaves the lower ones set, so two
  // steps swapped in the order show up as a wrong name. In the fourth row isRestart and isPause
  // are set as well, yet the armed bomb comes first.
  const Case cases[] = {
      {true, true, true, true, true, true, "reviewNoClick"}, {false, true, true, true, true, true, "closeShopPanel"},
      {false, false, true, true, true, true, "unpickCancel"}, {false, false, false, true, true, true, "bombClick"},
      {false, false, false, false, true, true, "backToMenu"}, {false, false, false, false, false, true, "resumeGame"},
      {false, false, false, false, false, false, "pauseGame"},
  };
  for (const auto& c : cases) {
    m.flow.isreview = c.review;
    m.shop.isShopOpen = c.shop;
    m.items.isUnpick = c.unpick;
    m.items.isBomb = c.bomb;
    m.flow.isRestart = c.restart;
    m.flow.isPause = c.pause;
    EXPECT_EQ(m.backKeyAction(), c.action);
  }
}

TEST_F(FlowTest, EscapePausesAndResumesAndTouchesWaitForTheResume) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  host_->backKey();
  host_->frame();
  ASSERT_TRUE(m.flow.isPause);
  EXPECT_TRUE(m.pausePanel->activeSelf());
  tapCell(1, 1);  // ignored while paused
  EXPECT_FALSE(cell(1, 1)->correct);
  // The second press hides the panel at once but leaves isPause set until touchReset, so for a
  // moment the board is still paused with no panel on screen. The 0.35 s below steps just past
  // that delay.
  host_->backKey();
  host_->frame();
  EXPECT_FALSE(m.pausePanel->activeSelf());
  EXPECT_TRUE(m.flow.isPause);  // until touchReset, 0.3 s later
  host_->advance(0.35);
  EXPECT_FALSE(m.flow.isPause);
  tapCell(1, 1);
  EXPECT_TRUE(cell(1, 1)->correct);
}

TEST_F(FlowTest, PauseIsRefusedWhileBuildingCompleteOrAnItemIsInHand) {
  writePicture(1, solid(2, 2));
  LevelManager& m = open(1);
  // One flag is raised at a time and lowered again before the next, so each of the four has to
  // refuse the pause by itself.
  for (bool* flag : {&m.flow.isRestart, &m.shop.isShopOpen, &m.items.isBomb, &m.items.isUnpick}) {
    *flag = true;
    m.pauseGame();
    EXPECT_FALSE(m.flow.isPause);
    *flag = false;
  }
  m.isStart = false;
  m.pauseGame();
  EXPECT_FALSE(m.flow.isPause);
  m.isStart = true;
  // With every flag back in place the same call pauses, which shows that the refusals above came
  // from the flags and not from the board.
  m.pauseGame();
  EXPECT_TRUE(m.flow.isPause);
}

// With a network that always has an interstitial ready, on the profile that shows them.
class PacingTest : public LevelTest {
 protected:
  // The platform override and the scripted network are in place before Init runs. The fixture
  // keeps its own pointer to the network, so the tests can drive the same interstitial that the
  // game is given.
  void SetUp() override {
    LevelTest::SetUp();
    engine::Settings::set("device.platform", "android");
    AdNetworks::install(network_, nullptr);
    AdMobManager::Instance()->Init();
  }
  // Undoes the setup in reverse: networks and platform are set outside the fixture and would
  // otherwise carry over into the next test.
  void TearDown() override {
    AdNetworks::clear();
    engine::Settings::erase("device.platform");
    LevelTest::TearDown();
  }
  // An interstitial waits loaded; one shown is opened and closed as the player would.
  int shownAfter(const std::function<void()>& act) {
    ads_test::ScriptedInterstitial* ad = network_->interstitial;
    EXPECT_NE(ad, nullptr);
    if (!ad) return 0;
    // The ad is made ready before act runs, so a result of 0 means that the game did not ask for
    // one, not that none was loaded.
    if (!ad->loaded) ad->finishLoad();
    const int before = ad->shows;
    act();
    const int shown = ad->shows - before;
    // A shown ad is opened and closed here, after the count is taken, so the game can go on from
    // the close before the caller makes its next check.
    if (shown > 0) {
      ad->open();
      ad->close();
    }
    return shown;
  }
  std::shared_ptr<ads_test::ScriptedFirstNetwork> network_ = std::make_shared<ads_test::ScriptedFirstNetwork>();
};

TEST_F(PacingTest, SmallGroupOffersAnInterstitialEverySecondPictureOthersEveryOne) {
  writePicture(1, solid(2, 2));
  writePicture(2, solid(2, 2));
  struct Case {
    int tapNum;
    std::vector<int> playTimes;  // after each replay
    std::vector<int> shown;      // interstitials shown by each replay
  };
  // In the small group the first replay raises playTime from 0 to 1 and shows nothing; the second
  // shows an ad and puts it back to 0. In group 2 each replay shows one and the counter stays at
  // 0.
  for (const Case& c : {Case{1, {1, 0, 1, 0}, {0, 1, 0, 1}}, Case{2, {0, 0, 0, 0}, {1, 1, 1, 1}}}) {
    SCOPED_TRACE(c.tapNum);
    engine::prefs(host_->engine()).setInt("playTime", 0);
    LevelManager& m = open(1, c.tapNum);
    for (std::size_t i = 0; i < c.playTimes.size(); ++i) {
      EXPECT_EQ(shownAfter([&] { m.replayGame(); }), c.shown[i]) << "replay " << i + 1;
      EXPECT_EQ(Vars::playTime, c.playTimes[i]);
      EXPECT_EQ(engine::prefs(host_->engine()).getInt("playTime"), c.playTimes[i]);
    }
  }
  // The next picture shares the counter; its board comes 0.3 s after an interstitial.
  engine::prefs(host_->engine()).setInt("playTime", 1);
  // The list holds indexes counted from 0, so {0, 1} are pictures 1 and 2 and picture 1 has a next
  // one. The stored count of 1 is picked up by open, which makes this move the one that is due an
  // ad.
  Vars::smallList = {0, 1};
  LevelManager& m = open(1, 1);
  EXPECT_EQ(Vars::playTime, 1);
  // The 0.15 s runs inside the measured action, so an ad shown shortly after nextGame, and not
  // within the call itself, is still counted.
  EXPECT_EQ(shownAfter([&] {
              m.nextGame();
              host_->advance(0.15);
            }),
            1);
  EXPECT_EQ(Vars::playTime, 0);
  // Closing the ad does not bring the board at once: the loading panel stays up until the 0.3 s
  // are over, and 0.35 s is enough to see picture 2 started.
  EXPECT_TRUE(m.loadingPanel->activeSelf());
  host_->advance(0.35);
  EXPECT_EQ(Vars::selectLevel, 2);
  EXPECT_FALSE(m.loadingPanel->activeSelf());
  EXPECT_TRUE(m.isStart);
}

TEST_F(FlowTest, ReviewPromptComesOnThe5thAnd20thNextUntilAccepted) {
  std::vector<std::string> opened;
  // Stands in for the system's opener: it notes each address in a local list and reports success,
  // so no browser starts. It refers to that local list, hence the reset at the end.
  engine::Device::setOpener([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  // The 25 moves in the loop and the one after it lead from picture 1 to picture 27, so 30
  // pictures in the group keep a next one available throughout.
  for (int n = 1; n <= 30; ++n) writePicture(n, solid(1, 1));
  Vars::middleList.clear();
  for (int i = 0; i < 30; ++i) Vars::middleList.push_back(i);
  LevelManager& m = open(1, 2);
  std::vector<int> prompts;
  for (int i = 1; i <= 25; ++i) {
    m.nextGame();
    if (m.flow.isreview) {
      prompts.push_back(i);
      // Prompt 5 is turned down and prompt 20 accepted, so one run covers both answers: a refusal
      // leaves the later prompt due, and an acceptance is what opens the page.
      if (i == 20) {
        tap(screenOf({-135, -140}));  // yes
        EXPECT_EQ(opened.size(), 1u);
      } else {
        host_->backKey();  // the back key says no
        host_->frame();
      }
      EXPECT_FALSE(m.flow.isreview);
    }
    host_->advance(0.5);
  }
  EXPECT_EQ(prompts, (std::vector<int>{5, 20}));
  // The count goes on after the acceptance, through moves 21 to 25; isShowReview is what records
  // the answer.
  EXPECT_EQ(engine::prefs(host_->engine()).getInt("review"), 25);
  EXPECT_EQ(engine::prefs(host_->engine()).getInt("isShowReview"), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://tarnwick.games/apps/com.tarnwick.tessera") << "the desktop opens the web page";
  // Accepted once: the 20th count does not come again, and a later due count passes by.
  engine::prefs(host_->engine()).setInt("review", 19);
  // Moves the count from 19 to 20, which is a due number, so the silence here comes from the
  // earlier acceptance.
  m.nextGame();
  EXPECT_FALSE(m.flow.isreview);
  engine::Device::setOpener(nullptr);
}

TEST_F(FlowTest, ReplayDeletesTheSavedPaintingAndHomeSavesIt) {
  writePicture(5, solid(3, 3));
  LevelManager& m = open(5);
  tapCell(0, 0);
  m.saveTexture();
  ASSERT_TRUE(engine::dataFolder(host_->engine()).exists("5.PNG"));
  m.replayGame();
  EXPECT_FALSE(engine::dataFolder(host_->engine()).exists("5.PNG"));
  // All nine cells are open again: the painted one was forgotten in memory as well as on disk.
  EXPECT_EQ(m.checkCnt[0], 9);
  host_->advance(0.35);
  tapCell(2, 2);
  m.pauseGame();  // home through the pause panel
  tap(screenOf({0, -190}));  // home
  host_->frame();
  EXPECT_EQ(host_->engine().activeScene(), "MAIN");
  auto saved = readSaved(5);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->getPixel(2, 2), kRed);
}

TEST_F(FlowTest, BackOnTheClearPanelGoesHomeWithoutWritingAgain) {
  writePicture(1, solid(1, 2));
  LevelManager& m = open(1);
  tapCell(0, 0);
  tapCell(0, 1);
  host_->advance(1.05);
  ASSERT_TRUE(m.clearPanel->activeSelf());
  // Takes away the painting stored at completion, so that a second save on the way home would show
  // as the file coming back.
  ASSERT_TRUE(engine::dataFolder(host_->engine()).remove("1.PNG"));
  host_->backKey();
  host_->frames(2);
  EXPECT_EQ(host_->engine().activeScene(), "MAIN");
  EXPECT_FALSE(engine::dataFolder(host_->engine()).exists("1.PNG"));
}

TEST_F(FlowTest, NextOnAGroupsLastPictureIsRefused) {
  writePicture(1, solid(1, 1));
  writePicture(2, solid(1, 1));
  writePicture(3, solid(1, 1));
  Vars::middleList = {0, 1};  // picture 3 is in no group of this run
  // Picture 2 has index 1, the last entry of the list. Picture 3 exists on disk but is not listed,
  // so a next chosen by file number alone would wrongly find it.
  LevelManager& m = open(2, 2);
  tapCell(0, 0);
  host_->advance(1.05);
  ASSERT_TRUE(m.clearPanel->activeSelf());
  ASSERT_FALSE(m.nextBtn->getComponent<engine::Collider>()->enabled());
  engine::LogCapture log;
  m.nextGame();  // reached some other way than its control
  host_->advance(1);
  EXPECT_TRUE(log.contains("is the last of its group"));
  EXPECT_EQ(Vars::selectLevel, 2);
  EXPECT_TRUE(m.clearPanel->activeSelf());
  EXPECT_TRUE(m.isStart);
  // A refused move is not counted towards the review prompt either.
  EXPECT_EQ(engine::prefs(host_->engine()).getInt("review"), 0);
}

TEST_F(FlowTest, BackgroundSavesAndAReopenedRunRestoresThePainting) {
  writePicture(500, picture(3, 3, [](int x, int) { return x == 0 ? kRed : kBlue; }));
  // A fresh run started on the game screen opens picture 500.
  Vars::screenWid = 0;
  ASSERT_TRUE(host_->engine().loadSceneNow("LEVEL"));
  host_->frame();
  ASSERT_EQ(Vars::selectLevel, 500);
  tapCell(0, 1);
  host_->appPause(true);
  ASSERT_TRUE(engine::dataFolder(host_->engine()).exists("500.PNG"));

  // The engine and the game's variables start afresh, so what the board shows next can come only
  // from storage.
  host_->restart();
  Vars::reset();
  registerGame();
  ASSERT_TRUE(host_->engine().loadSceneNow("LEVEL"));
  host_->frame();
  EXPECT_TRUE(cell(0, 1)->correct);
  EXPECT_FALSE(cell(0, 0)->correct);
  // Of three red cells one was restored as painted, which leaves 2; the six blue ones are
  // untouched.
  EXPECT_EQ(lm().checkCnt, (std::vector<std::int32_t>{2, 6}));
}

}  // namespace
}  // namespace game::testing
