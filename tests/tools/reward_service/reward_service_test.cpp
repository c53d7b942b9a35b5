// The local reward service, driven over real HTTPS exactly as the game talks to it.
#include "game/reward/envelope.h"
#include "game/reward/records.h"

#include "support/local_reward_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace game;
using testsupport::LocalRewardService;

// Starts a local reward service for each test and checks how it answers member lookups, points
// updates and daily logins, including answers forced by options. A lookup is sealed with the
// service key and yields an account number and an auth key; an update is sealed with that auth key
// and yields the next one, so a test has to carry the newest key from call to call. Result 1 means
// success, and refusals arrive as other codes in an ordinary answer. Totals held by the service
// are read back as stats.
constexpr std::int64_t kCSN = 5;
constexpr std::int64_t kGSN = 7;

class RewardServiceTest : public ::testing::Test {
 protected:
  // Has to run before any other helper, since they all reach the service through service_. The
  // test's own options follow the two ids.
  void start(std::vector<std::string> args = {}) {
    std::vector<std::string> all = {"--csn", std::to_string(kCSN), "--gsn", std::to_string(kGSN)};
    all.insert(all.end(), args.begin(), args.end());
    service_ = LocalRewardService::start(key_, all);
    ASSERT_TRUE(service_);
  }

  // A failed request is recorded but does not stop the test. Refused calls must also pass the
  // check here, so a refusal has to show in the body and not as a failed request.
  std::string post(const std::string& path, const std::string& body) {
    auto request = engine::WebRequest::post(service_->url(path), body, service_->trusting());
    testsupport::awaitRequest(*request);
    EXPECT_TRUE(request->succeeded()) << path << ": " << request->error();
    return request->text();
  }

  // The key argument changes only how the request is sealed; the answer is opened with key_ in
  // either case. An empty key selects key_.
  SealedAnswer<GameGetDAccountResDecrypt> lookup(const std::string& id, const std::string& key = "") {
    auto body = sealRequest(kGSN, GameGetDAccountReq{kCSN, kGSN, 0, id}.toJson(), key.empty() ? key_ : key);
    EXPECT_TRUE(body);
    auto answer = openSealedAnswer<GameGetDAccountResDecrypt>(post("GameGetDAccountDfcry/", *body), key_);
    EXPECT_TRUE(answer);
    return answer.value_or(SealedAnswer<GameGetDAccountResDecrypt>{});
  }

  // One auk both seals the request and opens the answer, so even the answer that hands out a new
  // key must open with the old one. The account number goes both beside the sealed part and inside
  // it.
  SealedAnswer<GameRBUPDResDecrypt> update(const std::string& id, std::int64_t sn, const std::string& auk, int rb) {
    auto body = sealRequest(sn, GameRBUPDReq{kCSN, kGSN, rb, id, 0, sn}.toJson(), auk);
    EXPECT_TRUE(body);
    auto answer = openSealedAnswer<GameRBUPDResDecrypt>(post("GameRBUPDDfcry/", *body), auk);
    EXPECT_TRUE(answer);
    return answer.value_or(SealedAnswer<GameRBUPDResDecrypt>{});
  }

  // With exceptions turned off, a body that is not JSON gives a discarded value instead of
  // throwing.
  nlohmann::json stats() { return nlohmann::json::parse(post("stats", ""), nullptr, false); }

  std::string key_ = testsupport::randomServiceKey();
  std::unique_ptr<LocalRewardService> service_;
};

TEST_F(RewardServiceTest, MemberLookupGivesAStableNumberAndAFreshAuthKeyEachTime) {
  start();
  auto first = lookup("playerOne");
  ASSERT_EQ(first.result, 1);
  EXPECT_GT(first.inner.dAccountSN, 0);
  EXPECT_EQ(first.inner.auk.size(), 32u);
  auto second = lookup("playerOne");
  ASSERT_EQ(second.result, 1);
  EXPECT_EQ(second.inner.dAccountSN, first.inner.dAccountSN);
  EXPECT_NE(second.inner.auk, first.inner.auk);
  EXPECT_NE(lookup("playerTwo").inner.dAccountSN, first.inner.dAccountSN);
}

TEST_F(RewardServiceTest, NonMembersAndForcedCodesAreAnsweredWithTheirResult) {
  start({"--non-member", "stranger"});
  EXPECT_EQ(lookup("stranger").result, 10300);
  EXPECT_EQ(lookup("member").result, 1);
}

TEST_F(RewardServiceTest, ForcedLookupResult) {
  start({"--lookup-result", "10999"});
  EXPECT_EQ(lookup("anyone").result, 10999);
}

TEST_F(RewardServiceTest, LookupSealedWithAnotherKeyIsRefused) {
  start();
  EXPECT_NE(lookup("anyone", "00000000000000000000000000000000").result, 1);
}

TEST_F(RewardServiceTest, PointsUpdateRotatesTheAuthKeyAndRefusesTheOldOne) {
  start();
  auto member = lookup("painter");
  ASSERT_EQ(member.result, 1);
  auto first = update("painter", member.inner.dAccountSN, member.inner.auk, 2);
  ASSERT_EQ(first.result, 1);
  EXPECT_EQ(first.inner.rb, 2);
  EXPECT_EQ(first.inner.overUserRB, 0);
  EXPECT_EQ(first.inner.overGameRB, 0);
  ASSERT_EQ(first.inner.auk.size(), 32u);
  EXPECT_NE(first.inner.auk, member.inner.auk);

  // The key the first update replaced no longer opens anything.
  EXPECT_NE(update("painter", member.inner.dAccountSN, member.inner.auk, 1).result, 1);
  auto second = update("painter", member.inner.dAccountSN, first.inner.auk, 1);
  EXPECT_EQ(second.result, 1);
  // The two accepted updates add 2 and 1; the refused one in between must leave the total alone.
  EXPECT_EQ(stats()["accounts"]["painter"]["points"], 3);
}

TEST_F(RewardServiceTest, PlayerLimitIsPassedThenReached) {
  start({"--user-limit", "3"});
  auto member = lookup("painter");
  // Asking for 5 under a limit of 3 is cut to 3 and flagged, not refused. Only the next update,
  // with nothing left to give, gets 10202.
  auto passed = update("painter", member.inner.dAccountSN, member.inner.auk, 5);
  ASSERT_EQ(passed.result, 1);
  EXPECT_EQ(passed.inner.rb, 3);
  EXPECT_EQ(passed.inner.overUserRB, 1);
  EXPECT_EQ(passed.inner.overGameRB, 0);
  EXPECT_EQ(update("painter", member.inner.dAccountSN, passed.inner.auk, 1).result, 10202);
}

TEST_F(RewardServiceTest, GameLimitIsSharedByAllPlayers) {
  start({"--game-limit", "2"});
  auto a = lookup("a");
  auto b = lookup("b");
  auto first = update("a", a.inner.dAccountSN, a.inner.auk, 2);
  ASSERT_EQ(first.result, 1);
  // The flag is set on reaching the limit exactly: 2 points asked, 2 allowed.
  EXPECT_EQ(first.inner.overGameRB, 1);
  // Player b has earned nothing yet, so this refusal can only come from the total shared with a.
  EXPECT_EQ(update("b", b.inner.dAccountSN, b.inner.auk, 1).result, 10201);
}

TEST_F(RewardServiceTest, DailyLoginIsCountedAndBadOnesRejected) {
  start();
  lookup("walker");
  EXPECT_EQ(post("DailyLogin", FirstLoginReq{kCSN, kGSN, "walker", 0}.toJson()), R"({"result":1})");
  // A game number that differs from the one the service was started with is refused, and both
  // counts below stay at 1.
  EXPECT_NE(post("DailyLogin", FirstLoginReq{kCSN, kGSN + 1, "walker", 0}.toJson()), R"({"result":1})");
  auto s = stats();
  EXPECT_EQ(s["dailyLogins"], 1);
  EXPECT_EQ(s["accounts"]["walker"]["dailyLogins"], 1);
}

TEST_F(RewardServiceTest, ForcedRawAnswerBody) {
  start({"--answer-body", "not json at all"});
  // Posted directly because lookup expects an answer that opens, which this text would not.
  EXPECT_EQ(post("GameGetDAccountDfcry/", "{}"), "not json at all");
}

}  // namespace
