/*
 * Converts the reward records to and from JSON text. Each toJson builds an ordered object and
 * hands it to dump; each fromJson fills a default-built record through a Reader and lets finish
 * decide whether to return it. A missing key leaves the field's default and an unknown key is
 * ignored, but a wrong type or an out-of-range number fails the whole record.
 */
#include "game/reward/records.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <type_traits>

namespace game {
namespace {

using Json = nlohmann::ordered_json;

// Text fields may carry bytes that are not UTF-8 (a tampered store, a broken answer); they are
// written with replacement characters rather than letting the serialiser throw.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A null error means the caller wants no reason. On success nothing is written, so earlier text in
// the string stays there.
void fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
}

// Reads one JSON object field by field; the first bad field stops it.
class Reader {
 public:
  // Parsing without exceptions turns malformed text into a discarded value. Either failure here
  // clears ok_, after which the field calls do nothing. The error string is borrowed and must
  // outlive the Reader.
  Reader(std::string_view text, std::string* error) : error_(error) {
    json_ = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (json_.is_discarded()) {
      bad("answer is not JSON");
    } else if (!json_.is_object()) {
      bad("JSON is not an object");
    }
  }

  // The range follows the type of the field passed in, so changing a record's field type also
  // changes what is accepted. A present null or a fraction such as 3.0 is refused as not an
  // integer.
  template <class Int>
  Reader& integer(const char* key, Int& out) {
    static_assert(std::is_integral_v<Int>);
    const Json* v = find(key);
    if (!v) return *this;
    // This test must come first, because is_number_integer is also true for unsigned values, and
    // those above the int64 range would not survive the signed branch.
    if (v->is_number_unsigned()) {
      const auto n = v->get<std::uint64_t>();
      // Comparing as 64-bit unsigned happens before narrowing: for a 32-bit signed field
      // 2147483647 passes and 2147483648 is refused.
      if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return bad(key, "out of range");
      out = static_cast<Int>(n);
    } else if (v->is_number_integer()) {
      const auto n = v->get<std::int64_t>();
      // The n >= 0 guard keeps a negative number from turning huge in the unsigned comparison. For
      // an unsigned field the minimum is 0, so -1 is refused.
      if (n < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
          (n >= 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))) {
        return bad(key, "out of range");
      }
      out = static_cast<Int>(n);
    } else {
      return bad(key, "is not an integer");
    }
    return *this;
  }

  Reader& text(const char* key, std::string& out) {
    const Json* v = find(key);
    if (!v) return *this;
    if (!v->is_string()) return bad(key, "is not a string");
    out = v->get<std::string>();
    return *this;
  }

  bool ok() const { return ok_; }

 private:
  const Json* find(const char* key) const {
    // Once a failure is recorded every lookup answers null, which callers treat as a missing key.
    // This lets a chain run on harmlessly and keeps find away from JSON that is not an object.
    if (!ok_) return nullptr;
    auto it = json_.find(key);
    return it == json_.end() ? nullptr : &*it;
  }
  Reader& bad(std::string why) {
    // Only the first reason is kept, so later failures cannot hide the cause.
    if (ok_) fail(error_, std::move(why));
    ok_ = false;
    return *this;
  }
  // Builds messages such as "id" out of range, with the key in quotes.
  Reader& bad(const char* key, const char* why) { return bad(std::string("\"") + key + "\" " + why); }

  // Owns the parsed tree; the pointers that find returns point into it.
  Json json_;
  std::string* error_;
  bool ok_ = true;
};

// A record may be half filled when a field fails, so it is dropped whole rather than returned in
// part.
template <class T>
std::optional<T> finish(const Reader& r, T value) {
  if (!r.ok()) return std::nullopt;
  return value;
}

}  // namespace

std::string PacketReq::toJson() const {
  Json j;
  j["id"] = id;
  j["data"] = data;
  return dump(j);
}

std::optional<PacketReq> PacketReq::fromJson(std::string_view text, std::string* error) {
  PacketReq r;
  Reader in(text, error);
  // Fields are looked up by name, so this order does not have to match the text; it only decides
  // which of several bad fields is reported.
  in.integer("id", r.id).text("data", r.data);
  return finish(in, std::move(r));
}

std::string AESResponse::toJson() const {
  Json j;
  j["result"] = result;
  j["data"] = data;
  return dump(j);
}

std::optional<AESResponse> AESResponse::fromJson(std::string_view text, std::string* error) {
  AESResponse r;
  Reader in(text, error);
  in.integer("result", r.result).text("data", r.data);
  return finish(in, std::move(r));
}

// Keys are written in the order they are assigned. This record puts gameAccountType before
// gameAccountTypeID and FirstLoginReq does the reverse; moving a line changes the text and so its
// sealed form.
std::string GameGetDAccountReq::toJson() const {
  Json j;
  j["cSN"] = cSN;
  j["gSN"] = gSN;
  j["gameAccountType"] = gameAccountType;
  j["gameAccountTypeID"] = gameAccountTypeID;
  return dump(j);
}

std::optional<GameGetDAccountReq> GameGetDAccountReq::fromJson(std::string_view text, std::string* error) {
  GameGetDAccountReq r;
  Reader in(text, error);
  in.integer("cSN", r.cSN).integer("gSN", r.gSN).integer("gameAccountType", r.gameAccountType);
  in.text("gameAccountTypeID", r.gameAccountTypeID);
  return finish(in, std::move(r));
}

std::string GameGetDAccountResDecrypt::toJson() const {
  Json j;
  j["dAccountSN"] = dAccountSN;
  j["auk"] = auk;
  return dump(j);
}

std::optional<GameGetDAccountResDecrypt> GameGetDAccountResDecrypt::fromJson(std::string_view text,
                                                                             std::string* error) {
  GameGetDAccountResDecrypt r;
  Reader in(text, error);
  // An object with neither key, such as {}, still succeeds and gives the defaults.
  in.integer("dAccountSN", r.dAccountSN).text("auk", r.auk);
  return finish(in, std::move(r));
}

std::string FirstLoginReq::toJson() const {
  Json j;
  j["cSN"] = cSN;
  j["gSN"] = gSN;
  j["gameAccountTypeID"] = gameAccountTypeID;
  j["gameAccountType"] = gameAccountType;
  return dump(j);
}

std::optional<FirstLoginReq> FirstLoginReq::fromJson(std::string_view text, std::string* error) {
  FirstLoginReq r;
  Reader in(text, error);
  in.integer("cSN", r.cSN).integer("gSN", r.gSN).text("gameAccountTypeID", r.gameAccountTypeID);
  in.integer("gameAccountType", r.gameAccountType);
  return finish(in, std::move(r));
}

std::string GameRBUPDReq::toJson() const {
  Json j;
  j["cSN"] = cSN;
  j["gSN"] = gSN;
  j["rb"] = rb;
  j["gameAccountTypeID"] = gameAccountTypeID;
  j["gameAccountType"] = gameAccountType;
  j["dAccountSN"] = dAccountSN;
  return dump(j);
}

std::optional<GameRBUPDReq> GameRBUPDReq::fromJson(std::string_view text, std::string* error) {
  GameRBUPDReq r;
  Reader in(text, error);
  in.integer("cSN", r.cSN).integer("gSN", r.gSN).integer("rb", r.rb).text("gameAccountTypeID", r.gameAccountTypeID);
  in.integer("gameAccountType", r.gameAccountType).integer("dAccountSN", r.dAccountSN);
  return finish(in, std::move(r));
}

std::string GameRBUPDResDecrypt::toJson() const {
  Json j;
  j["rb"] = rb;
  j["overUserRB"] = overUserRB;
  j["overGameRB"] = overGameRB;
  j["auk"] = auk;
  return dump(j);
}

std::optional<GameRBUPDResDecrypt> GameRBUPDResDecrypt::fromJson(std::string_view text, std::string* error) {
  GameRBUPDResDecrypt r;
  Reader in(text, error);
  // If overUserRB is bad, rb has already been stored in r, but the later fields are skipped and
  // finish returns std::nullopt.
  in.integer("rb", r.rb).integer("overUserRB", r.overUserRB).integer("overGameRB", r.overGameRB);
  in.text("auk", r.auk);
  return finish(in, std::move(r));
}

}  // namespace game
