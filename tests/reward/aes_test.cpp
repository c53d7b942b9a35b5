/*
 * Checks the AES sealing and Base64 functions of game::AES against the openssl program, run as a
 * child process, and against fixed tables of good and bad input. The parameterised test seals a
 * text both ways, compares the results and opens each one; the later tests cover empty input,
 * repeatability, the "+" to "@" swap, key lengths, malformed text and padding. The same openssl
 * helper builds the hand-padded blocks that a sealing call would not produce. Tests that use it
 * need a working openssl command and fail at their has_value check without one.
 */
#include "game/reward/aes.h"

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using game::AES;

// Reads the bytes as unsigned char, since a negative char would index before the table. Byte 0xfb
// gives 15 and 11, so "fb".
std::string hexOf(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// The openssl command as the independent implementation: same key bytes, zero IV, no salt.
std::optional<std::string> opensslEnc(std::string_view plain, std::string_view key, bool decrypt = false,
                                      bool noPad = false) {
  // The key's byte count picks the cipher: 16 gives aes-128, 24 aes-192 and 32 aes-256.
  const std::string cipher = "-aes-" + std::to_string(key.size() * 8) + "-cbc";
  // The IV is 32 hex zeros, that is 16 zero bytes, one AES block. The -A flag keeps the Base64 on
  // one line; without it openssl would wrap long output and the comparison would fail.
  std::vector<std::string> argv = {"openssl", "enc",     cipher, "-K", hexOf(key), "-iv", std::string(32, '0'),
                                   "-nosalt", "-base64", "-A"};
  if (decrypt) argv.push_back("-d");
  if (noPad) argv.push_back("-nopad");
  auto r = testsupport::runProgram(argv, std::string(plain) + (decrypt ? "\n" : ""));
  // A program that did not run and one that exited with an error both become nullopt, which
  // callers assert on.
  if (!r || r->exitCode != 0) return std::nullopt;
  std::string out = r->out;
  if (!decrypt) {
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  }
  return out;
}

// Turns standard Base64 into the form our seals carry, so the two can be compared directly.
std::string withAt(std::string s) {
  std::replace(s.begin(), s.end(), '+', '@');
  return s;
}

// The characters themselves are the key bytes; they are not decoded as hex, which would halve the
// length.
const std::string kServiceKey = "0123456789ABCDEF0123456789ABCDEF";  // 32 bytes: AES-256
const std::string kAuk16 = "9F8E7D6C5B4A3921";                       // 16 bytes: AES-128
const std::string kAuk24 = "ABCDEF012345678998765432";               // 24 bytes: AES-192

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
struct SealCase {
  const char* name;
  std::string input;
  std::string key;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SealCase.
void PrintTo(const SealCase& c, std::ostream* os) { *os << c.name; }

class AesMatchesOpenssl : public ::testing::TestWithParam<SealCase> {};

TEST_P(AesMatchesOpenssl, SealsAndOpensLikeTheOpensslCommand) {
  const auto& c = GetParam();
  auto ours = AES::AESEncrypt256(c.input, c.key);
  ASSERT_TRUE(ours.has_value());
  auto theirs = opensslEnc(c.input, c.key);
  ASSERT_TRUE(theirs.has_value()) << "openssl enc failed";
  EXPECT_EQ(*ours, withAt(*theirs));
  EXPECT_EQ(ours->find('+'), std::string::npos);

  auto opened = AES::AESDecrypt256(*ours, c.key);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, c.input);

  // And the other way: what openssl seals, we open.
  auto fromTheirs = AES::AESDecrypt256(*theirs, c.key);
  // This seal went in without withAt, so any "+" in it reached the decoder unchanged.
  ASSERT_TRUE(fromTheirs.has_value());
  EXPECT_EQ(*fromTheirs, c.input);
}

// Lengths 15, 16 and 17 straddle the block edge: 15 bytes pad to one block, while 16 already need
// a second. The last key is six characters but 5 * 3 + 1 = 16 bytes in UTF-8, so it selects
// AES-128.
INSTANTIATE_TEST_SUITE_P(
    Table, AesMatchesOpenssl,
    ::testing::Values(SealCase{"empty", "", kServiceKey}, SealCase{"one_char", "a", kServiceKey},
                      SealCase{"fifteen", std::string(15, 'x'), kServiceKey},
                      SealCase{"one_block", std::string(16, 'y'), kServiceKey},
                      SealCase{"seventeen", std::string(17, 'z'), kServiceKey},
                      SealCase{"record",
                               R"({"cSN":5,"gSN":7,"gameAccountType":0,"gameAccountTypeID":"abcdEFGH0714ijkl"})",
                               kServiceKey},
                      SealCase{"korean_utf8", "서버로 부터 오류 감지 12포인트", kServiceKey},
                      SealCase{"long", std::string(1000, 'q') + "end", kServiceKey},
                      SealCase{"aes128_auth_key", R"({"rb":3})", kAuk16},
                      SealCase{"aes192_auth_key", R"({"rb":3})", kAuk24},
                      SealCase{"key_bytes_not_chars", "points", "포포포포포a"}),
    [](const auto& c) { return std::string(c.param.name); });

// Sixteen bytes are five groups of three and one left over: six quads, 24 characters, ending in
// "==".
TEST(AesSeal, EmptyInputIsOneBlockOfPadding) {
  auto sealed = AES::AESEncrypt256("", kServiceKey);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(sealed->size(), 24u);
  EXPECT_EQ(sealed->substr(22), "==");
  auto raw = AES::base64Decode(*sealed);
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(raw->size(), 16u);
}

// With a fixed IV and no salt, the output depends on text and key alone.
TEST(AesSeal, SameTextAndKeyGiveSameSeal) {
  const std::string text = R"({"id":7,"data":"x"})";
  EXPECT_EQ(AES::AESEncrypt256(text, kServiceKey), AES::AESEncrypt256(text, kServiceKey));
  EXPECT_NE(AES::AESEncrypt256(text, kServiceKey), AES::AESEncrypt256(text, kAuk16));
}

TEST(AesSeal, PlusIsCarriedAsAtAndOpensAgain) {
  // Find inputs whose standard Base64 has a "+"; with 24+ characters per seal that is quick.
  int seen = 0;
  for (int i = 0; i < 500 && seen < 5; ++i) {
    const std::string input = "probe " + std::to_string(i);
    auto theirs = opensslEnc(input, kServiceKey);
    ASSERT_TRUE(theirs.has_value());
    // Only seals where the swap matters are counted.
    if (theirs->find('+') == std::string::npos) continue;
    ++seen;
    auto ours = AES::AESEncrypt256(input, kServiceKey);
    ASSERT_TRUE(ours.has_value());
    EXPECT_NE(ours->find('@'), std::string::npos) << input;
    EXPECT_EQ(ours->find('+'), std::string::npos) << input;
    EXPECT_EQ(AES::AESDecrypt256(*ours, kServiceKey), input);
  }
  // Keeps the test from passing when the loop met too few seals with a "+".
  EXPECT_EQ(seen, 5);
}

TEST(AesKey, WrongKeyLengthIsAnErrorBothWays) {
  // Sealed with a good key, so that the key's length is what makes the opening below fail.
  auto sealed = AES::AESEncrypt256("hello", kServiceKey);
  ASSERT_TRUE(sealed.has_value());
  for (const std::string& key : std::vector<std::string>{
           std::string(), std::string(1, 'K'), std::string(15, 'K'), std::string(17, 'K'), std::string(31, 'K'),
           std::string(33, 'K'), std::string(64, 'K'), std::string("포포포포포포포포포포a") /* 11 chars, 31 bytes */}) {
    EXPECT_FALSE(AES::AESEncrypt256("hello", key).has_value()) << key.size();
    EXPECT_FALSE(AES::AESDecrypt256(*sealed, key).has_value()) << key.size();
  }
}

TEST(AesOpen, TextThatIsNotOurBase64IsAnError) {
  // The empty text is valid Base64 for no bytes, yet must be refused here, because even an empty
  // input seals to a full block.
  const std::vector<std::string> bad = {
      "",                                  // no ciphertext at all
      "abc",                               // not whole quads
      "ab=c",                              // data after padding
      "a===",                              // too much padding
      "!!!!!!!!!!!!!!!!!!!!!!!!",          // outside the alphabet
      "AAAAAAAAAAAAAAAAAAAAAA==\n",        // trailing newline
      "AAAA AAAAAAAAAAAAAAAAAA==",         // inner space
      "AAAAAAAAAAAAAAAAAAAAAB==",          // non-zero bits under the padding
      "AAAAAAAAAAAAAAAAAAAA",              // 15 bytes: not whole blocks
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",  // 24 bytes: not whole blocks
  };
  for (const auto& text : bad) EXPECT_FALSE(AES::AESDecrypt256(text, kServiceKey).has_value()) << text;
}

TEST(AesOpen, BadPaddingIsAnError) {
  // In opened, nullopt means the seal must be refused, while an empty string means it opens to
  // nothing.
  struct Case {
    std::string lastBlock;
    std::optional<std::string> opened;
  };
  // Fourteen bytes leave room for two chosen ones, making exactly the 16 that openssl needs when
  // its own padding is off.
  const std::string body(14, 'p');
  const std::vector<Case> cases = {
      {body + "p" + std::string(1, '\x01'), body + "p"},                  // valid one-byte padding
      {body + std::string(2, '\x02'), body},                              // valid two-byte padding
      {body + "p" + std::string(1, '\x00'), std::nullopt},                // zero is never padding
      {body + "p" + std::string(1, '\x11'), std::nullopt},                // longer than a block
      {body + std::string("\x01\x02", 2), std::nullopt},                  // inconsistent bytes
      {std::string(15, '\x10') + std::string(1, '\x10'), std::string()},  // a whole padding block
  };
  for (const auto& c : cases) {
    auto sealed = opensslEnc(c.lastBlock, kServiceKey, false, /*noPad=*/true);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(AES::AESDecrypt256(*sealed, kServiceKey), c.opened) << hexOf(c.lastBlock);
  }
}

TEST(AesBase64, EncodesAndDecodesTheStandardAlphabet) {
  struct Case {
    std::string bytes, text;
  };
  // The lengths cover each padding form. The last row's bits split into 62, 63, 62, 63, the two
  // symbols outside letters and digits; its "+" shows that the "@" swap belongs to sealing, not to
  // base64Encode.
  const std::vector<Case> cases = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xfb\xff\xbf", 3), "+/+/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AES::base64Encode(c.bytes), c.text);
    EXPECT_EQ(AES::base64Decode(c.text), c.bytes) << c.text;
  }
}

}  // namespace
