// The reward client on the headless host against the local reward service over real HTTPS.
#include "game/reward/reward_bridge_aes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/io/web_request.h"
#include "engine/platform/device.h"
#include "engine/platform/headless_host.h"
#include "support/local_reward_service.h"
#include "engine/io/player_data.h"
#include "support/scoped_env.h"

namespace {

using game::RewardBridgeAES;
using testsupport::LocalRewardService;

// std::tm counts years from 1900 and months from 0, so day(2026, 3, 7) sets tm_year to 126 and
// tm_mon to 2. The weekday and day-of-year fields stay 0, since nothing here normalises the value.
std::tm day(int year, int month, int mday, int hour = 10, int min = 20, int sec = 30) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = mday;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

std::string allLines(const engine::LogCapture& log) {
  std::string out;
  for (const auto& line : log.lines()) out += line + "\n";
  return out;
}

// Fixture that runs the singleton client against a real local service. A test starts the service,
// calls startUp() to sign in, then sends points and compares the client's state with the counters
// the service reports through stats(). Settings and the two hooks are process-wide, so both SetUp
// and TearDown put them back.
class RewardBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Settings::clear();
    RewardBridgeAES::setLocalClock([this] { return clock_; });
    // Records the address instead of opening a browser, and answers true as if it had opened.
    engine::Device::setOpener([this](const std::string& a) {
      opened_.push_back(a);
      return true;
    });
  }
  // Both hooks capture this fixture, which is destroyed after TearDown, so they have to be removed
  // before a later call can reach a dead object.
  void TearDown() override {
    RewardBridgeAES::setLocalClock(nullptr);
    engine::Device::setOpener(nullptr);
    engine::Settings::clear();
  }

  void startService(std::vector<std::string> args = {}) {
    std::vector<std::string> all = {"--csn", "5", "--gsn", "7"};
    all.insert(all.end(), args.begin(), args.end());
    // The service gets the same key, CSN 5 and GSN 7 that pointAt() gives the client. Arguments
    // from the test follow the defaults.
    service_ = LocalRewardService::start(key_, all);
    ASSERT_TRUE(service_);
    pointAt(service_->url());
  }
  // Sends all three addresses to one base. The CA file is set only while a service exists, because
  // it belongs to that service's certificate; calling this again also puts back settings a test
  // has erased.
  void pointAt(const std::string& base) {
    engine::Settings::set("reward.backend_server", base);
    engine::Settings::set("reward.frontend_server", base);
    engine::Settings::set("reward.log_server", base);
    engine::Settings::set("reward.csn", "5");
    engine::Settings::set("reward.gsn", "7");
    engine::Settings::set("reward.key", key_);
    if (service_) engine::Settings::set("reward.ca_file", service_->caFile());
  }

  RewardBridgeAES& rb() { return *RewardBridgeAES::Instance(); }

  // Runs frames until `done` holds, waiting on the network between frames.
  template <class F>
  bool pumpUntil(F done) {
    // The limit is 20 seconds of real time, not of the host's frame time, so a request that never
    // ends turns into a false result rather than a hang. A condition that already holds returns
    // true without running a frame.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > guard) return false;
      host_.frame();
      engine::WebClient::waitForActivity(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Runs one whole start-up and waits for it. True means that it finished, not that the player is
  // signed in: a refused or unreadable answer also ends with init set, so tests check the state
  // separately.
  bool startUp() {
    const bool before = rb().init;
    // Cleared so that a second start-up in the same test can be seen to finish. The old value is
    // merged back below, so a run that times out does not lose an init that was already set.
    rb().init = false;
    rb().RBStart();
    const bool ok = pumpUntil([&] { return rb().init; });
    rb().init = rb().init || before;
    // The daily login can still be under way once init is set. Waiting for the last request lets a
    // following stats() count it.
    return ok && pumpUntil([] { return engine::WebClient::inFlight() == 0; });
  }
  // Asks the service itself, with a request that bypasses the reward client, so it works even when
  // the client is off. The counters run from the start of that service, and a body that is not
  // JSON gives a discarded value instead of an exception.
  nlohmann::json stats() {
    auto r = engine::WebRequest::post(service_->url("stats"), "", service_->trusting());
    testsupport::awaitRequest(*r);
    return nlohmann::json::parse(r->text(), nullptr, false);
  }
  // Each call queues an update with its own amount: calling it with 1, 2 and 3 before any answer
  // arrives leaves three updates, not one of 3.
  void points(int pt) {
    rb().SetRbPoint(pt);
    rb().GetRewardBridgePoint();
  }
  // The pending count includes the update now being sent, so 0 means that the last answer or
  // failure has been handled too.
  bool pointsSettled() {
    return pumpUntil([&] { return rb().pendingPointUpdates() == 0; });
  }

  // Declared first, so it is destroyed last, after the service and the log capture.
  engine::HeadlessHost host_;
  engine::LogCapture log_;
  std::string key_ = testsupport::randomServiceKey();
  std::unique_ptr<LocalRewardService> service_;
  // A fixed time, because the account id and the daily login are both built from the local clock.
  std::tm clock_ = day(2026, 3, 7, 14, 5, 9);
  std::vector<std::string> opened_;
};

TEST_F(RewardBridgeTest, FirstRunMakesAnAccountSignsInAndKeepsItNextRun) {
  startService();
  ASSERT_TRUE(startUp());
  const std::string id = rb()._gameAccountTypeID;
  ASSERT_EQ(id.size(), 32u);
  // The clock stands at 14:05:09 on the 7th, so characters 8 to 11 are 07 and 14, and characters
  // 24 to 27 are 05 and 09.
  EXPECT_EQ(id.substr(8, 4), "0714");   // ddHH
  EXPECT_EQ(id.substr(24, 4), "0509");  // mmss
  for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
  EXPECT_EQ(engine::prefs(host_.engine()).getString("Account"), id);
  EXPECT_TRUE(log_.contains("계정 생성 = " + id));
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_SIGNIN);
  EXPECT_GT(rb()._dAccountSN, 0);
  EXPECT_EQ(rb()._authKey.size(), 32u);
  EXPECT_TRUE(rb().init);
  EXPECT_TRUE(log_.contains("Post complete! RespLength:"));

  // The auth key never reaches the log, in the clear or inside the sealed data.
  for (const auto& line : log_.lines()) EXPECT_EQ(line.find(rb()._authKey), std::string::npos) << line;
  for (const auto& line : log_.lines()) EXPECT_EQ(line.find(key_), std::string::npos) << line;

  // A new run must find the stored id and log it as an existing account instead of making another
  // one.
  host_.restart();
  pointAt(service_->url());
  ASSERT_TRUE(startUp());
  EXPECT_EQ(rb()._gameAccountTypeID, id);
  EXPECT_TRUE(log_.contains("기존계정 : " + id));
}

TEST_F(RewardBridgeTest, WithoutAServiceKeyTheClientStaysOff) {
  startService();
  engine::Settings::erase("reward.key");
  // The variable is unset for this test, so a key in the environment of whoever runs it cannot
  // take the place of the erased setting.
  const testsupport::ScopedEnv noKey{{"TESSERA_RB_KEY", std::nullopt}};
  rb().RBStart();
  host_.frames(5);
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_PROCESS);
  EXPECT_FALSE(rb().init);
  EXPECT_EQ(log_.count("no service key"), 1);
  EXPECT_EQ(stats()["lookups"], 0);
}

TEST_F(RewardBridgeTest, OnlyHttpsAddressesAreUsed) {
  startService();
  const std::string port = std::to_string(service_->port());
  // Uses the service's real port, so only the scheme is wrong.
  const std::string plain = "http://127.0.0.1:" + port + "/";
  struct Case {
    const char* setting;
    std::string address;
    const char* why;  // in the client's one line
  };
  const Case cases[] = {
      {"reward.backend_server", plain, "does not start with https://"},
      {"reward.log_server", plain, "does not start with https://"},
      {"reward.frontend_server", plain, "does not start with https://"},
      {"reward.backend_server", "HTTP://127.0.0.1/", "does not start with https://"},
      {"reward.backend_server", "ftp://127.0.0.1/", "does not start with https://"},
      {"reward.backend_server", "127.0.0.1:443/", "does not start with https://"},
      {"reward.backend_server", "https:///x", "no host"},
      // libcurl alone would go to the host "evil", or to the service with a user and password.
      {"reward.backend_server", "https://127.0.0.1:" + port + "\\@evil/", "backslash"},
      {"reward.log_server", "https://user:pw@127.0.0.1:" + port + "/", "user or password"},
      {"reward.backend_server", "https://user:pw@127.0.0.1:" + port + "/", "user or password"},
      {"reward.backend_server", "https://127.0.0.1:99999/", "port is not a number from 1 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting + (" = " + c.address));
    // Restores all three good addresses before one is spoiled, so each case shows that a single
    // refused address turns the whole client off.
    pointAt(service_->url());
    engine::Settings::set(c.setting, c.address);
    host_.restart();
    log_.clear();
    rb().RBStart();
    // The second start must stay silent: the count below expects one line for both calls.
    rb().RBStart();
    host_.frames(5);
    EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_PROCESS);
    EXPECT_FALSE(rb().init);
    EXPECT_EQ(log_.count("the reward client stays off"), 1);
    EXPECT_TRUE(log_.contains(std::string("refused ") + c.setting + " (it")) << allLines(log_);
    EXPECT_TRUE(log_.contains(c.why)) << allLines(log_);
    // The refusal names the setting and the reason but must not print the password held in the
    // address.
    EXPECT_FALSE(log_.contains(":pw@")) << allLines(log_);
    EXPECT_EQ(engine::WebClient::inFlight(), 0u);
  }
  const auto served = stats();
  EXPECT_EQ(served["lookups"], 0);
  EXPECT_EQ(served["dailyLogins"], 0);
  EXPECT_EQ(served["rejected"], 0);

  // A settings file whose address is refused: the client is off after the settings' one line,
  // and no request goes anywhere (the built-in address included).
  for (const char* bad : {"http://127.0.0.1/", "https:///", "https://127.0.0.1 /"}) {
    SCOPED_TRACE(bad);
    engine::Settings::clear();
    pointAt(service_->url());
    // pointAt() has just set a good address, which is removed so that the file is the only source
    // for it.
    engine::Settings::erase("reward.backend_server");
    const auto file = host_.dataDir() / "settings.ini";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // loadFile() reads it.
    std::ofstream(file) << "reward.backend_server = " << bad << "\n";
    host_.restart();
    log_.clear();
    ASSERT_TRUE(engine::Settings::loadFile(file));
    rb().RBStart();
    host_.frames(5);
    EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_PROCESS);
    EXPECT_EQ(engine::WebClient::inFlight(), 0u);
    EXPECT_FALSE(log_.contains("sendStr = "));
    EXPECT_EQ(log_.count("reward.backend_server"), 1);
    EXPECT_EQ(log_.count("the reward client stays off"), 1);
  }
  EXPECT_EQ(stats()["lookups"], 0);

  // The scheme's case does not matter.
  engine::Settings::clear();
  std::string upper = service_->url();
  upper.replace(0, 5, "HTTPS");
  pointAt(upper);
  host_.restart();
  ASSERT_TRUE(startUp());
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_SIGNIN);

  // A base address without its trailing '/' is joined at its path: the requests still reach the
  // service, not the port "<port>GameGetDAccountDfcry" that joining the text would give.
  std::string bare = service_->url();
  bare.pop_back();
  pointAt(bare);
  host_.restart();
  ASSERT_TRUE(startUp());
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_SIGNIN);
  // One lookup for the upper-case address and one for the bare one; none of the refused addresses
  // added to the count.
  EXPECT_EQ(stats()["lookups"], 2);
}

// An answer that can be read but reports no member or an error signs the player out, unlike the
// faults in the next test, which leave the state alone.
TEST_F(RewardBridgeTest, LookupAnswersSetTheState) {
  struct Case {
    std::vector<std::string> args;
    std::int32_t state;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {{"--no-members"}, RewardBridgeAES::STATE_SIGNOUT, "비계정"},
      {{"--lookup-result", "10999"}, RewardBridgeAES::STATE_SIGNOUT, "서버로 부터 오류 감지"},
  };
  for (const auto& c : cases) {
    // Releases the old service before the next one starts, so two never run side by side.
    service_.reset();
    startService(c.args);
    host_.restart();
    log_.clear();
    ASSERT_TRUE(startUp());
    EXPECT_EQ(rb().GetRBState(), c.state) << c.logged;
    EXPECT_TRUE(log_.contains(c.logged));
    EXPECT_TRUE(rb().init);
    EXPECT_EQ(stats()["dailyLogins"], 0) << "no daily login unless signed in";
  }
}

TEST_F(RewardBridgeTest, FaultsLeaveTheStateAsItWas) {
  struct Case {
    std::vector<std::string> args;
    const char* logged;
  };
  // The bodies fail at different depths: no JSON at all, data that is not Base64, Base64 that is
  // no sealed answer, and a result given as text instead of a number.
  const std::vector<Case> cases = {
      {{"--http-status", "500"}, "500"},
      {{"--answer-body", "<html>oops</html>"}, "unreadable"},
      {{"--answer-body", R"({"result":1,"data":"%%%"})"}, "unreadable"},
      {{"--answer-body", R"({"result":1,"data":"AAAAAAAAAAAAAAAAAAAAAA=="})"}, "unreadable"},
      {{"--answer-body", R"({"result":"1"})"}, "unreadable"},
  };
  for (const auto& c : cases) {
    service_.reset();
    startService(c.args);
    host_.restart();
    log_.clear();
    ASSERT_TRUE(startUp());
    EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_PROCESS) << c.logged;
    // Neither the account number nor the auth key may be left half set by an answer that failed.
    EXPECT_EQ(rb()._dAccountSN, 0);
    EXPECT_TRUE(rb()._authKey.empty());
    EXPECT_TRUE(log_.contains(c.logged)) << c.logged;
  }
  // A refused certificate and a closed port: network errors, logged as code 0 and a description.
  for (const bool wrongCa : {true, false}) {
    host_.restart();
    log_.clear();
    if (wrongCa) {
      // The service still runs, but without its CA file the client cannot verify the certificate,
      // so the connection ends before there is any HTTP status.
      engine::Settings::erase("reward.ca_file");
    } else {
      // Also brings back the CA file erased in the first round, leaving the closed port as the
      // only cause.
      pointAt("https://127.0.0.1:1/");
    }
    ASSERT_TRUE(startUp());
    EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_PROCESS);
    const auto& lines = log_.lines();
    // Compares whole lines, since a search for the character 0 would match inside many others.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0"), lines.end()) << "the response code is logged alone";
  }
}

TEST_F(RewardBridgeTest, DailyLoginIsReportedOncePerCalendarDay) {
  startService();
  ASSERT_TRUE(startUp());
  EXPECT_EQ(engine::prefs(host_.engine()).getString("FirstLogin"), "07");
  EXPECT_EQ(stats()["dailyLogins"], 1);
  ASSERT_TRUE(startUp());  // same day again
  EXPECT_EQ(stats()["dailyLogins"], 1);

  clock_ = day(2026, 3, 8);
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(startUp());
  // The two start-ups on 8 March add one report between them, from 1 to 2; 7 April then makes it
  // 3.
  EXPECT_EQ(stats()["dailyLogins"], 2);

  clock_ = day(2026, 4, 7);  // the first day's date in a later month still counts
  ASSERT_TRUE(startUp());
  EXPECT_EQ(stats()["dailyLogins"], 3);
  EXPECT_EQ(engine::prefs(host_.engine()).getString("FirstLogin"), "07");
  EXPECT_TRUE(log_.contains("day : 07"));
  EXPECT_TRUE(log_.contains("today : 07"));
}

TEST_F(RewardBridgeTest, PointsResultsAndLimits) {
  // With a player limit of 4, requests for 3, 3 and 1 award 3, 1 and 0, and RB_OVER becomes 0, 2
  // and 4: 2 when the limit cuts an award short, 4 when it was already reached. The game limit of
  // 100 is too high to play a part.
  startService({"--user-limit", "4", "--game-limit", "100"});
  ASSERT_TRUE(startUp());
  std::string key = rb()._authKey;

  points(3);
  ASSERT_TRUE(pointsSettled());
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_TOAST);
  EXPECT_EQ(rb().GetRealRbPoint(), 3);
  EXPECT_EQ(rb().GetRBOver(), 0);
  EXPECT_NE(rb()._authKey, key) << "a successful answer brings a fresh auth key";
  EXPECT_EQ(rb().GetRbPoint(), 3) << "the points asked for stay until the notice clears them";
  rb().ClearState();
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_SIGNIN);
  EXPECT_EQ(rb().GetRbPoint(), 0);
  EXPECT_EQ(rb().GetRealRbPoint(), 0);

  points(3);  // passes the player's limit: 1 awarded
  ASSERT_TRUE(pointsSettled());
  EXPECT_EQ(rb().GetRealRbPoint(), 1);
  EXPECT_EQ(rb().GetRBOver(), 2);
  rb().ClearState();
  EXPECT_EQ(rb().GetRBOver(), 2) << "ClearState keeps RB_OVER";

  key = rb()._authKey;
  points(1);  // limit reached
  ASSERT_TRUE(pointsSettled());
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_TOAST);
  EXPECT_EQ(rb().GetRealRbPoint(), 0);
  EXPECT_EQ(rb().GetRBOver(), 4);
  EXPECT_EQ(rb()._authKey, key) << "only a result 1 changes the auth key";
}

TEST_F(RewardBridgeTest, GameLimitAndServiceErrorsOnPoints) {
  // A game limit of 0 is reached before the first point, so the very first request gives RB_OVER 3
  // and still raises the notice.
  startService({"--game-limit", "0"});
  ASSERT_TRUE(startUp());
  points(1);
  ASSERT_TRUE(pointsSettled());
  EXPECT_EQ(rb().GetRBOver(), 3);
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_TOAST);

  service_.reset();
  startService({"--update-result", "10777"});
  host_.restart();
  ASSERT_TRUE(startUp());
  // Cleared after the start-up, so the error line found below can only come from the update.
  log_.clear();
  points(2);
  ASSERT_TRUE(pointsSettled());
  // An error leaves nothing to show: the state does not move to STATE_TOAST, and the 2 points
  // asked for stay recorded.
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_SIGNIN);
  EXPECT_EQ(rb().GetRbPoint(), 2);
  EXPECT_TRUE(log_.contains("서버로 부터 오류 감지"));
}

TEST_F(RewardBridgeTest, UpdatesInFlightTakeTurnsAndNoneIsLost) {
  // The delay keeps the first update unanswered while the other two join the queue.
  startService({"--delay-ms", "100"});
  ASSERT_TRUE(startUp());
  points(1);
  points(2);
  points(3);
  EXPECT_EQ(rb().pendingPointUpdates(), 3u);
  EXPECT_EQ(engine::WebClient::inFlight(), 1u) << "one update at a time";
  ASSERT_TRUE(pointsSettled());
  // The service refuses any update sealed with a replaced key, so all three landing proves each
  // was sealed with the newest one.
  auto s = stats();
  EXPECT_EQ(s["rejected"], 0);
  EXPECT_EQ(s["accounts"][rb()._gameAccountTypeID]["points"], 6);
  // This is the award of the last update, not the sum of 1, 2 and 3 that the service holds.
  EXPECT_EQ(rb().GetRealRbPoint(), 3);
}

TEST_F(RewardBridgeTest, AfterATimedOutUpdateTheNextIsSealedWithAFreshKey) {
  // The first update is applied by the service but answered only after the client gave up.
  startService({"--stall-update", "1", "--stall-ms", "1500"});
  // The client gives up after 400 ms while the service answers after 1500, so the update counts
  // there but the new key in its answer is lost.
  engine::Settings::set("reward.timeout_ms", "400");
  ASSERT_TRUE(startUp());
  points(1);
  points(2);
  points(3);
  ASSERT_TRUE(pointsSettled());
  auto s = stats();
  EXPECT_EQ(s["rejected"], 0) << "nothing sealed with the key the lost answer replaced";
  EXPECT_EQ(s["accounts"][rb()._gameAccountTypeID]["points"], 6) << "the timed-out update counted once, none lost";
  EXPECT_EQ(s["updates"], 3) << "the timed-out update is not sent again";
  // The first lookup belongs to the start-up. The second fetches the current key before the
  // updates of 2 and 3 are sealed.
  EXPECT_EQ(s["lookups"], 2) << "one fresh lookup after the time-out";
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_TOAST);
  EXPECT_EQ(rb().GetRealRbPoint(), 3);
}

TEST_F(RewardBridgeTest, WhileTheKeyCannotBeRenewedQueuedUpdatesWait) {
  startService();
  ASSERT_TRUE(startUp());
  // Changed on the client itself, since the settings were already read at start-up.
  rb()._backendServer = "https://127.0.0.1:1/";  // the service out of reach
  points(1);
  points(2);
  // The first update fails and leaves the queue without being repeated; the second stays, because
  // it may only be sealed with a renewed key.
  ASSERT_TRUE(pumpUntil([&] { return rb().pendingPointUpdates() == 1 && log_.contains("could not be renewed"); }));
  host_.advance(2);
  EXPECT_EQ(rb().pendingPointUpdates(), 1u) << "the second update waits for a fresh key";

  rb()._backendServer = service_->url();  // back
  // Nothing prompts the client here: it tries the renewal again on its own, and then sends the
  // waiting update.
  ASSERT_TRUE(pointsSettled());
  auto s = stats();
  EXPECT_EQ(s["rejected"], 0);
  // Only the second update counts. The first never reached the service, so the total is 2 and not
  // 3.
  EXPECT_EQ(s["accounts"][rb()._gameAccountTypeID]["points"], 2);
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_TOAST);
  EXPECT_EQ(rb().GetRealRbPoint(), 2);
}

TEST_F(RewardBridgeTest, FocusRetriesOnlyAfterAPauseAndWhenNotSignedIn) {
  startService({"--no-members"});
  ASSERT_TRUE(startUp());
  ASSERT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_SIGNOUT);
  rb().RBFocus();  // no pause seen
  pumpUntil([] { return engine::WebClient::inFlight() == 0; });
  EXPECT_EQ(stats()["lookups"], 1);

  // A pause sets retry. The next focus uses it up when the player is not signed in, and the lookup
  // count goes from 1 to 2.
  rb().RBPause();
  rb().RBFocus();
  EXPECT_FALSE(rb().retry);
  // Each check asks the service again. The in-flight test makes sure the second lookup has been
  // answered before this service is replaced.
  ASSERT_TRUE(pumpUntil([&] { return stats()["lookups"] == 2 && engine::WebClient::inFlight() == 0; }));

  // Signed in: focus does not repeat the start-up.
  service_.reset();
  startService();
  host_.restart();
  ASSERT_TRUE(startUp());
  ASSERT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_SIGNIN);
  rb().RBPause();
  rb().RBFocus();
  // When signed in, focus leaves retry as the pause set it, and the new service still counts only
  // the lookup of its own start-up.
  EXPECT_TRUE(rb().retry);
  host_.frames(3);
  EXPECT_EQ(stats()["lookups"], 1);
}

TEST_F(RewardBridgeTest, RepeatedStartUpReplacesAWaitingResult) {
  startService();
  ASSERT_TRUE(startUp());
  points(1);
  ASSERT_TRUE(pointsSettled());
  ASSERT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_TOAST);
  // The result was never taken by a notice; signing in again overwrites STATE_TOAST.
  ASSERT_TRUE(startUp());
  EXPECT_EQ(rb().GetRBState(), RewardBridgeAES::STATE_SIGNIN);
}

TEST_F(RewardBridgeTest, RewardButtonByState) {
  engine::Settings::set("reward.frontend_server", "https://front.example/");
  engine::Settings::set("reward.csn", "5");
  engine::Settings::set("reward.gsn", "7");
  engine::Settings::set("reward.partner_app", "com.partner.app");
  // No service or start-up is involved here, so the id that would come from signing in is set by
  // hand.
  rb()._gameAccountTypeID = "abcd";

  for (const std::int32_t s : {RewardBridgeAES::STATE_PROCESS, RewardBridgeAES::STATE_TOAST}) {
    rb().SetRBState(s);
    rb().OnRewerdBridgeButton();
  }
  EXPECT_TRUE(opened_.empty());

  // Signed out, the button opens the reward page in the browser; signed in, it launches the
  // partner's app instead.
  rb().SetRBState(RewardBridgeAES::STATE_SIGNOUT);
  rb().OnRewerdBridgeButton();
  const std::string expected =
      "https://front.example/DFLGame/?CSN=5&GSN=7&GameAccountType=0&GameAccountTypeID=abcd&GameMarketType=1";
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], expected);
  EXPECT_TRUE(log_.contains("url = " + expected));

  rb()._gameAccountTypeID = "a&b c";  // a tampered store cannot add query fields
  // The & and the space are escaped as %26 and %20. The last & in the searched text is the
  // separator before the next field.
  EXPECT_NE(rb().rewardBridgeAddress().find("GameAccountTypeID=a%26b%20c&"), std::string::npos);

  rb().SetRBState(RewardBridgeAES::STATE_SIGNIN);
  rb().OnRewerdBridgeButton();  // no launch address configured
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_TRUE(log_.contains("nothing launched"));
  // The launch address is looked up under device.app. followed by the partner app's id.
  engine::Settings::set("device.app.com.partner.app", "https://partner.example/open");
  rb().OnRewerdBridgeButton();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], "https://partner.example/open");
}

TEST(RewardBridgeUuid, LengthAndAlphabet) {
  engine::HeadlessHost host;
  auto& rb = *RewardBridgeAES::Instance();
  EXPECT_EQ(rb.getUUID(0), "");
  // A negative length counts as zero.
  EXPECT_EQ(rb.getUUID(-3), "");
  const std::string s = rb.getUUID(4000);
  ASSERT_EQ(s.size(), 4000u);
  std::map<char, int> seen;
  for (char c : s) {
    ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    ++seen[c];
  }
  // The alphabet is 26 capitals, 26 small letters and 10 digits. In 4000 even draws each turns up
  // about 64 times, so a missing one points to a wrong alphabet and not to chance.
  EXPECT_EQ(seen.size(), 62u);
}

}  // namespace
