#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

// The reward service's seal: AES-CBC with PKCS#7 padding and an all-zero IV, keyed with the
// UTF-8 bytes of the key text (16, 24 or 32 bytes pick AES-128, -192 or -256), carried as
// standard Base64 in which every "+" is written as "@". The zero IV is what the service speaks,
// so equal plain texts give equal sealed texts.
//
// Both calls are pure and thread-agnostic. Any failure (wrong key length, text that is not our
// Base64, ciphertext that is not whole blocks, bad padding) gives std::nullopt, never a throw.
class AES {
 public:
  static std::optional<std::string> AESEncrypt256(std::string_view Input, std::string_view key);
  static std::optional<std::string> AESDecrypt256(std::string_view Input, std::string_view key);

  // Plain standard Base64 ("+" and "/", "=" padding). Decoding is strict: whole quads only,
  // padding only at the end, no whitespace.
  static std::string base64Encode(std::string_view bytes);
  static std::optional<std::string> base64Decode(std::string_view text);
};

}  // namespace game
