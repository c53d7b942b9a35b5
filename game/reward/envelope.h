#pragma once

#include "game/reward/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// Seals `innerJson` with `key` and wraps it in a PacketReq from `id`; the envelope's JSON is the
// request body. std::nullopt when the key cannot seal (wrong length).
std::optional<std::string> sealRequest(std::int64_t id, std::string_view innerJson, std::string_view key);

// An answer envelope once read; `inner` is only filled when `result` is 1.
template <class Inner>
struct SealedAnswer {
  std::int32_t result = 0;
  Inner inner;
};

// Reads an AESResponse and, when its result is 1, opens "data" with `key` and reads the inner
// record. Any result other than 1 is returned as it is without touching "data". std::nullopt
// (with a reason in `error`) when the text is not an answer or the data cannot be opened or read.
template <class Inner>
std::optional<SealedAnswer<Inner>> openSealedAnswer(std::string_view text, std::string_view key,
                                                    std::string* error = nullptr);

extern template std::optional<SealedAnswer<GameGetDAccountResDecrypt>> openSealedAnswer<GameGetDAccountResDecrypt>(
    std::string_view, std::string_view, std::string*);
extern template std::optional<SealedAnswer<GameRBUPDResDecrypt>> openSealedAnswer<GameRBUPDResDecrypt>(std::string_view,
                                                                                                       std::string_view,
                                                                                                       std::string*);

// The other direction, for the local service: open a request body with `key`, seal an answer.
template <class Inner>
std::optional<Inner> openSealedRequest(const PacketReq& envelope, std::string_view key, std::string* error = nullptr);
std::optional<std::string> sealAnswer(std::string_view innerJson, std::string_view key);

}  // namespace game
