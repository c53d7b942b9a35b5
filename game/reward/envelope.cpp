/*
 * Joins the cipher to the JSON records in both directions. sealRequest and openSealedAnswer serve
 * the asking side, openSealedRequest and sealAnswer the answering side, and both sides must use
 * the same key. Only the inner JSON is encrypted; the envelope around it stays readable.
 */
#include "game/reward/envelope.h"

#include "game/reward/aes.h"

namespace game {

std::optional<std::string> sealRequest(std::int64_t id, std::string_view innerJson, std::string_view key) {
  auto sealed = AES::AESEncrypt256(innerJson, key);
  if (!sealed) return std::nullopt;
  return PacketReq{id, std::move(*sealed)}.toJson();
}

template <class Inner>
std::optional<SealedAnswer<Inner>> openSealedAnswer(std::string_view text, std::string_view key, std::string* error) {
  auto envelope = AESResponse::fromJson(text, error);
  if (!envelope) return std::nullopt;
  SealedAnswer<Inner> answer;
  answer.result = envelope->result;
  // The inner record is still default-built here, so callers must test result before relying on
  // it.
  if (answer.result != 1) return answer;
  auto plain = AES::AESDecrypt256(envelope->data, key);
  if (!plain) {
    // AESDecrypt256 reports no reason, so one is supplied here; the fromJson calls write their
    // own.
    if (error) *error = "answer data could not be opened";
    return std::nullopt;
  }
  auto inner = Inner::fromJson(*plain, error);
  if (!inner) return std::nullopt;
  answer.inner = std::move(*inner);
  return answer;
}

// The template bodies live in this file, so each inner record needs an instantiation here to link
// from elsewhere, matching the extern declarations in the header.
template std::optional<SealedAnswer<GameGetDAccountResDecrypt>> openSealedAnswer<GameGetDAccountResDecrypt>(
    std::string_view, std::string_view, std::string*);
template std::optional<SealedAnswer<GameRBUPDResDecrypt>> openSealedAnswer<GameRBUPDResDecrypt>(std::string_view,
                                                                                                std::string_view,
                                                                                                std::string*);

template <class Inner>
std::optional<Inner> openSealedRequest(const PacketReq& envelope, std::string_view key, std::string* error) {
  // The envelope arrives already parsed, so errors from here concern only its sealed data.
  auto plain = AES::AESDecrypt256(envelope.data, key);
  if (!plain) {
    if (error) *error = "request data could not be opened";
    return std::nullopt;
  }
  return Inner::fromJson(*plain, error);
}

template std::optional<GameGetDAccountReq> openSealedRequest<GameGetDAccountReq>(const PacketReq&, std::string_view,
                                                                                 std::string*);
template std::optional<GameRBUPDReq> openSealedRequest<GameRBUPDReq>(const PacketReq&, std::string_view, std::string*);

std::optional<std::string> sealAnswer(std::string_view innerJson, std::string_view key) {
  auto sealed = AES::AESEncrypt256(innerJson, key);
  if (!sealed) return std::nullopt;
  // 1 is the one result for which openSealedAnswer goes on to open the data.
  return AESResponse{1, std::move(*sealed)}.toJson();
}

}  // namespace game
