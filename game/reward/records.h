#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// Request and answer bodies of the reward service. toJson() writes compact JSON with exactly the
// service's keys in the service's order. fromJson() tolerates absent keys (they stay 0 or empty)
// and ignores unknown ones; text that is not a JSON object, a value of the wrong type or a
// number out of the field's range gives std::nullopt and, when `error` is given, one line saying
// why. Neither call throws.

// Envelope of a sealed request: the sender and the sealed inner JSON.
struct PacketReq {
  std::int64_t id = 0;
  std::string data;

  std::string toJson() const;
  static std::optional<PacketReq> fromJson(std::string_view text, std::string* error = nullptr);
};

// Envelope of every sealed answer: 1 with sealed "data" on success, otherwise a result code.
struct AESResponse {
  std::int32_t result = 0;
  std::string data;

  std::string toJson() const;
  static std::optional<AESResponse> fromJson(std::string_view text, std::string* error = nullptr);
};

struct GameGetDAccountReq {
  std::int64_t cSN = 0;
  std::int64_t gSN = 0;
  std::uint8_t gameAccountType = 0;
  std::string gameAccountTypeID;

  std::string toJson() const;
  static std::optional<GameGetDAccountReq> fromJson(std::string_view text, std::string* error = nullptr);
};

struct GameGetDAccountResDecrypt {
  std::int64_t dAccountSN = 0;
  std::string auk;

  std::string toJson() const;
  static std::optional<GameGetDAccountResDecrypt> fromJson(std::string_view text, std::string* error = nullptr);
};

// The daily-login report, sent unsealed; its last two keys come in this order on purpose.
struct FirstLoginReq {
  std::int64_t cSN = 0;
  std::int64_t gSN = 0;
  std::string gameAccountTypeID;
  std::uint8_t gameAccountType = 0;

  std::string toJson() const;
  static std::optional<FirstLoginReq> fromJson(std::string_view text, std::string* error = nullptr);
};

struct GameRBUPDReq {
  std::int64_t cSN = 0;
  std::int64_t gSN = 0;
  std::int32_t rb = 0;
  std::string gameAccountTypeID;
  std::uint8_t gameAccountType = 0;
  std::int64_t dAccountSN = 0;

  std::string toJson() const;
  static std::optional<GameRBUPDReq> fromJson(std::string_view text, std::string* error = nullptr);
};

struct GameRBUPDResDecrypt {
  std::int32_t rb = 0;
  std::int32_t overUserRB = 0;
  std::int32_t overGameRB = 0;
  std::string auk;

  std::string toJson() const;
  static std::optional<GameRBUPDResDecrypt> fromJson(std::string_view text, std::string* error = nullptr);
};

}  // namespace game
