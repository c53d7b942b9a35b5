/*
 * Seals records into encrypted envelopes and opens them again, in both directions between client
 * and service. A request goes through sealRequest, PacketReq::fromJson and openSealedRequest; an
 * answer goes through sealAnswer and openSealedAnswer, which decrypts the data when the result is
 * 1. Failures come back as empty optionals, with a reason in the error string where one is passed,
 * so the tests check values and not exceptions.
 */
#include "game/reward/envelope.h"

#include "game/reward/aes.h"

#include <gtest/gtest.h>

namespace {

using namespace game;

// AES-256 takes a 32-byte key, and both strings have 32 characters used as they stand, not as hex
// digits to decode.
const std::string kKey = "FEDCBA9876543210FEDCBA9876543210";
const std::string kOtherKey = "00112233445566778899AABBCCDDEEFF";

TEST(Envelope, SealedRequestOpensToTheSameRecord) {
  const GameRBUPDReq inner{5, 7, 3, "abcd", 0, 1001};
  auto body = sealRequest(1001, inner.toJson(), kKey);
  ASSERT_TRUE(body);
  auto envelope = PacketReq::fromJson(*body);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->id, 1001);
  EXPECT_EQ(AES::AESDecrypt256(envelope->data, kKey), inner.toJson());
  auto opened = openSealedRequest<GameRBUPDReq>(*envelope, kKey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->toJson(), inner.toJson());
  // The wrong key must give no record at all, not one filled with garbage.
  EXPECT_FALSE(openSealedRequest<GameRBUPDReq>(*envelope, kOtherKey).has_value());
}

TEST(Envelope, SealingWithAWrongLengthKeyGivesNothing) {
  EXPECT_FALSE(sealRequest(1, "{}", "short").has_value());
  // One character over the 32 is refused just as a short key is, so a long key is not cut down to
  // fit.
  EXPECT_FALSE(sealAnswer("{}", std::string(33, 'K')).has_value());
}

TEST(Envelope, SuccessfulAnswerIsOpenedWithTheKey) {
  auto text = sealAnswer(GameRBUPDResDecrypt{2, 0, 1, "NEXTKEY0NEXTKEY0"}.toJson(), kKey);
  ASSERT_TRUE(text);
  auto answer = openSealedAnswer<GameRBUPDResDecrypt>(*text, kKey);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->result, 1);
  EXPECT_EQ(answer->inner.rb, 2);
  EXPECT_EQ(answer->inner.overGameRB, 1);
  EXPECT_EQ(answer->inner.auk, "NEXTKEY0NEXTKEY0");
}

TEST(Envelope, OtherResultsAreReturnedWithoutOpeningData) {
  for (const int code : {10300, 10201, 10202, 0, -5, 99999}) {
    // This data cannot be decoded, so an answer coming back at all shows that it was not touched.
    // The inner record then keeps its zero defaults.
    const std::string text = AESResponse{code, "not@base64!"}.toJson();
    auto answer = openSealedAnswer<GameGetDAccountResDecrypt>(text, kKey);
    ASSERT_TRUE(answer) << code;
    EXPECT_EQ(answer->result, code);
    EXPECT_EQ(answer->inner.dAccountSN, 0);
  }
  // An absent result reads as 0, which takes the same path as the listed code 0.
  auto missing = openSealedAnswer<GameGetDAccountResDecrypt>(R"({"data":"x"})", kKey);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->result, 0);
}

TEST(Envelope, UnreadableAnswersAreErrorValuesWithAReason) {
  // These three break at different depths: the first decrypts to text that is not JSON, the second
  // to JSON with a string where a number belongs, and the third was encrypted with another key.
  const auto sealedNotJson = AES::AESEncrypt256("not json", kKey).value();
  const auto sealedWrongType = AES::AESEncrypt256(R"({"dAccountSN":"1001","auk":"k"})", kKey).value();
  const auto sealedForOther = AES::AESEncrypt256(R"({"dAccountSN":1001,"auk":"k"})", kOtherKey).value();
  const std::vector<std::string> texts = {
      "",
      "<html>502 Bad Gateway</html>",
      R"({"result":"1","data":""})",
      R"({"result":1,"data":"%%%%"})",
      R"({"result":1,"data":""})",
      R"({"result":1,"data":"AAAAAAAAAAAAAAAAAAAAAA=="})",
      AESResponse{1, sealedNotJson}.toJson(),
      AESResponse{1, sealedWrongType}.toJson(),
      AESResponse{1, sealedForOther}.toJson(),
  };
  for (const auto& text : texts) {
    std::string error;
    EXPECT_FALSE((openSealedAnswer<GameGetDAccountResDecrypt>(text, kKey, &error)).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  EXPECT_FALSE((openSealedAnswer<GameGetDAccountResDecrypt>(AESResponse{1, sealedNotJson}.toJson(), "short", &error))
                   .has_value());
}

}  // namespace
