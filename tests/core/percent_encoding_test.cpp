/*
 * Checks percent-encoding against a table of inputs, extra characters to keep, and expected text.
 */
#include "engine/core/percent_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEncoding, KeepsTheUnreservedSetAndEncodesEveryOtherByte) {
  struct Case {
    const char *in, *keep, *out;
  };
  const Case cases[] = {
      {"Az09-._~", "", "Az09-._~"},
      {"a b&c=d?e#f", "", "a%20b%26c%3Dd%3Fe%23f"},
      {"100%", "", "100%25"},
      {"/home/me/.local", "", "%2Fhome%2Fme%2F.local"},
      {"/home/me/.local", "/", "/home/me/.local"},
      {"\xea\xb3\xb0", "", "%EA%B3%B0"},  // UTF-8 bytes each, upper-case hex
      {"\x7f\x01", "", "%7F%01"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::percentEncode(c.in, c.keep), c.out) << c.in;
  // The explicit length 3 carries the view past the NUL; built from the bare literal it would end
  // after "a".
  EXPECT_EQ(engine::percentEncode(std::string_view("a\0b", 3), "/"), "a%00b") << "a NUL byte is encoded";
}

}  // namespace
