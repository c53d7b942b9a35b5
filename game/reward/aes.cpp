/*
 * Turns plain bytes into sealed text and back through OpenSSL's EVP interface. Sealing runs cbc,
 * then base64Encode, then the character swap; opening undoes those steps in reverse, so a change
 * to one direction needs its mirror in the other. No state outlives a call, and a failed step
 * travels up as std::nullopt.
 */
#include "game/reward/aes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace game {
namespace {

// A character's position is its 6-bit value. base64Value holds the inverse mapping, so the two
// must change together.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kBlock = 16;

const EVP_CIPHER* cipherForKeyLength(std::size_t bytes) {
  switch (bytes) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One pass of CBC over `input`; PKCS#7 is added when sealing and checked when opening.
std::optional<std::string> cbc(bool encrypt, std::string_view input, std::string_view key) {
  const EVP_CIPHER* cipher = cipherForKeyLength(key.size());
  // EVP takes lengths as int. The two-block margin keeps the cast below, and the padded total in
  // written + tail, within range.
  if (cipher == nullptr || input.size() > static_cast<std::size_t>(INT_MAX - 2 * kBlock)) {
    return std::nullopt;
  }
  // Owning the context here frees it on every early return below.
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;

  const std::array<unsigned char, kBlock> iv{};
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, keyBytes, iv.data(), encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes, so one spare block is enough: 5 bytes seal to 16, and 16 bytes
  // seal to 32.
  std::string out(input.size() + kBlock, '\0');
  auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1) {
    return std::nullopt;
  }
  int tail = 0;
  // Update can hold back the last block, so Final continues at outBytes + written. When opening,
  // bad padding makes this call fail.
  if (EVP_CipherFinal_ex(ctx.get(), outBytes + written, &tail) != 1) return std::nullopt;
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string AES::base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The unsigned char casts stop bytes from 0x80 up from sign-extending over their neighbours.
    // "Man" packs to 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and "==", two give three and "=". "M" becomes 0x4D0000,
  // so "TQ==".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> AES::base64Decode(std::string_view text) {
  // Empty text passes and decodes to an empty string; AESDecrypt256 turns that case away itself.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Anywhere else "=" falls through to the checks below and is refused.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    // "TQ==" gives 0x4D0000 and is accepted, while "TR==" gives 0x4D1000 and is refused for its
    // nonzero low 16 bits.
    const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    // Bits that the padding drops must be zero, so every text has one canonical form.
    if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) return std::nullopt;
    out += static_cast<char>((n >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

// Empty input still seals: padding alone fills one block, which becomes 24 characters.
std::optional<std::string> AES::AESEncrypt256(std::string_view Input, std::string_view key) {
  auto sealed = cbc(true, Input, key);
  if (!sealed) return std::nullopt;
  std::string text = base64Encode(*sealed);
  std::replace(text.begin(), text.end(), '+', '@');
  return text;
}

std::optional<std::string> AES::AESDecrypt256(std::string_view Input, std::string_view key) {
  if (cipherForKeyLength(key.size()) == nullptr) return std::nullopt;
  std::string text(Input);
  std::replace(text.begin(), text.end(), '@', '+');
  auto bytes = base64Decode(text);
  // Sealing yields at least one whole block, so anything else is refused before the cipher runs.
  if (!bytes || bytes->empty() || bytes->size() % kBlock != 0) return std::nullopt;
  return cbc(false, *bytes, key);
}

}  // namespace game
