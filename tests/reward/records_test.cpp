/*
 * Writes the service's records as JSON text and reads them back. The toJson side is compared as
 * exact strings, while fromJson is fed good, partial and broken text. Reading is lenient about
 * which keys are there but strict about their types and ranges: a missing key leaves its default,
 * an unknown one is skipped, and a wrong value makes the whole record an empty optional with a
 * reason.
 */
#include "game/reward/records.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace game;

TEST(RecordsWrite, KeysComeInTheServiceOrderCompactly) {
  struct Case {
    std::string written, expected;
  };
  // Whole strings are compared, so key order and the lack of spaces both count. GameGetDAccountReq
  // and FirstLoginReq carry the same four fields but end in a different order, in the JSON and in
  // the initialiser alike.
  const std::vector<Case> cases = {
      {PacketReq{7, "se@led/=="}.toJson(), R"({"id":7,"data":"se@led/=="})"},
      {AESResponse{10300, ""}.toJson(), R"({"result":10300,"data":""})"},
      {GameGetDAccountReq{5, 7, 0, "abcd"}.toJson(),
       R"({"cSN":5,"gSN":7,"gameAccountType":0,"gameAccountTypeID":"abcd"})"},
      {GameGetDAccountResDecrypt{-9000000000LL, "KEY"}.toJson(), R"({"dAccountSN":-9000000000,"auk":"KEY"})"},
      {FirstLoginReq{5, 7, "abcd", 0}.toJson(), R"({"cSN":5,"gSN":7,"gameAccountTypeID":"abcd","gameAccountType":0})"},
      {GameRBUPDReq{5, 7, 3, "abcd", 0, 1001}.toJson(),
       R"({"cSN":5,"gSN":7,"rb":3,"gameAccountTypeID":"abcd","gameAccountType":0,"dAccountSN":1001})"},
      {GameRBUPDResDecrypt{2, 1, 0, "NEXT"}.toJson(), R"({"rb":2,"overUserRB":1,"overGameRB":0,"auk":"NEXT"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(RecordsWrite, TextWithBrokenUtf8IsWrittenNotThrown) {
  // The byte 0xFF never occurs in valid UTF-8. The explicit length 3 takes in exactly a, b and
  // that byte.
  const std::string broken = std::string("ab\xff", 3);
  std::string json;
  // The inner parentheses keep the commas in the braces from being read as separate macro
  // arguments.
  EXPECT_NO_THROW(json = (FirstLoginReq{1, 2, broken, 0}.toJson()));
  // Looks no further than the intact start of the text, which leaves open what is written in place
  // of the broken byte.
  EXPECT_NE(json.find("\"gameAccountTypeID\":\"ab"), std::string::npos);
}

TEST(RecordsRead, EveryRecordRoundTrips) {
  // Mixes the largest 64-bit value, negatives and 255, the top of the account type's range. As the
  // values differ, two swapped fields would show.
  const GameRBUPDReq upd{std::numeric_limits<std::int64_t>::max(), -4, -2, "id", 255, 42};
  auto back = GameRBUPDReq::fromJson(upd.toJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cSN, upd.cSN);
  EXPECT_EQ(back->gSN, upd.gSN);
  EXPECT_EQ(back->rb, upd.rb);
  EXPECT_EQ(back->gameAccountTypeID, upd.gameAccountTypeID);
  EXPECT_EQ(back->gameAccountType, upd.gameAccountType);
  EXPECT_EQ(back->dAccountSN, upd.dAccountSN);

  auto res = GameRBUPDResDecrypt::fromJson(GameRBUPDResDecrypt{9, 1, 2, "auk"}.toJson());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->rb, 9);
  EXPECT_EQ(res->overUserRB, 1);
  EXPECT_EQ(res->overGameRB, 2);
  EXPECT_EQ(res->auk, "auk");

  auto acc = GameGetDAccountResDecrypt::fromJson(GameGetDAccountResDecrypt{77, "k"}.toJson());
  ASSERT_TRUE(acc);
  EXPECT_EQ(acc->dAccountSN, 77);
  EXPECT_EQ(acc->auk, "k");

  auto login = FirstLoginReq::fromJson(FirstLoginReq{3, 4, "who", 0}.toJson());
  ASSERT_TRUE(login);
  EXPECT_EQ(login->gameAccountTypeID, "who");
  EXPECT_EQ(login->gSN, 4);

  auto env = PacketReq::fromJson(PacketReq{-1, "d"}.toJson());
  ASSERT_TRUE(env);
  EXPECT_EQ(env->id, -1);
  EXPECT_EQ(env->data, "d");
}

TEST(RecordsRead, AbsentKeysStayZeroAndUnknownKeysAreIgnored) {
  auto empty = GameRBUPDResDecrypt::fromJson("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->rb, 0);
  EXPECT_EQ(empty->overUserRB, 0);
  EXPECT_EQ(empty->overGameRB, 0);
  EXPECT_EQ(empty->auk, "");

  // The unknown keys stand before and after the known one, and one holds nested arrays and
  // objects, so skipping must cover whole values.
  auto partial = AESResponse::fromJson(R"({"extra":{"nested":[1,2,{"x":null}]},"result":10202,"zz":"q"})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->result, 10202);
  EXPECT_EQ(partial->data, "");

  // The default of 0 differs from the success code 1, so an answer without a result cannot pass
  // for a success.
  auto noResult = AESResponse::fromJson(R"({"data":"abc"})");
  ASSERT_TRUE(noResult);
  EXPECT_EQ(noResult->result, 0);
  EXPECT_EQ(noResult->data, "abc");
}

TEST(RecordsRead, WrongShapesAreErrorValues) {
  // Numbers are not converted to fit: 4294967296 is 2^32 and would wrap to 0 in 32 bits,
  // -2147483649 lies one below the 32-bit minimum, and 1.5 is not cut to 1. Broken UTF-8,
  // tolerated when writing, is an error when reading.
  const std::vector<std::string> bad = {
      "",
      "not json",
      R"({"result":1)",
      "[1,2,3]",
      R"("text")",
      "null",
      R"({"result":"1"})",
      R"({"result":1.5})",
      R"({"result":null})",
      R"({"result":true})",
      R"({"result":4294967296})",
      R"({"result":-2147483649})",
      R"({"data":5})",
      R"({"data":["a"]})",
      "{\"data\":\"\xff\"}",
  };
  for (const auto& text : bad) {
    // Declared inside the loop so that a reason left by an earlier text cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(AESResponse::fromJson(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(RecordsRead, NumbersOutsideAFieldsRangeAreErrors) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The account type takes 0 to 255 and cSN the full signed 64-bit range. The pairs sit on either
  // side of an edge: 9223372036854775807 is accepted, one more is not.
  const std::vector<Case> cases = {
      {R"({"gameAccountType":255})", true},      {R"({"gameAccountType":256})", false},
      {R"({"gameAccountType":-1})", false},      {R"({"cSN":9223372036854775807})", true},
      {R"({"cSN":9223372036854775808})", false}, {R"({"cSN":-9223372036854775808})", true},
  };
  for (const auto& c : cases) EXPECT_EQ(GameGetDAccountReq::fromJson(c.text).has_value(), c.ok) << c.text;
  EXPECT_EQ(GameRBUPDResDecrypt::fromJson(R"({"overUserRB":2147483647})")->overUserRB, 2147483647);
  EXPECT_FALSE(GameRBUPDResDecrypt::fromJson(R"({"overUserRB":2147483648})").has_value());
}

TEST(RecordsRead, ErrorNamesTheOffendingKey) {
  std::string error;
  // The first key is valid and the second has the wrong type, so the message has to single out the
  // one that failed.
  EXPECT_FALSE(GameRBUPDResDecrypt::fromJson(R"({"rb":1,"auk":7})", &error));
  EXPECT_NE(error.find("\"auk\""), std::string::npos) << error;
}

}  // namespace
