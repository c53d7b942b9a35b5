/*
 * Keeps member accounts and point totals in memory and answers the requests about them. A client
 * starts with lookup, sealed with the configured key, which creates the account if needed and
 * returns its serial number and a fresh auth key. update then finds the account by that serial,
 * opens the request with that auth key and answers with the next one. The request handlers share
 * the accounts and counters under one mutex held for the whole call. Refusals go out as HTTP 200
 * with a result code in the body.
 */
#include "reward_service.h"

#include "game/reward/envelope.h"
#include "game/reward/records.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <algorithm>

namespace tools {
namespace {

// Works in a single pass, so the ampersand of an inserted escape is not escaped again.
std::string htmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

RewardService::RewardService(ServiceConfig config) : config_(std::move(config)) {}

// A forced status wins over a forced body when both are set. Only the configuration is read, so no
// lock is taken.
std::optional<Answer> RewardService::forcedAnswer() const {
  if (config_.httpStatus) return Answer{*config_.httpStatus, "{\"error\":\"forced by --http-status\"}"};
  if (config_.answerBody) return Answer{200, *config_.answerBody};
  return std::nullopt;
}

Answer RewardService::result(int code) { return Answer{200, game::AESResponse{code, ""}.toJson()}; }

// Turns 16 random bytes into 32 uppercase hex digits, for example 0xA7 into "A7". The text itself,
// not the bytes behind it, serves as the key, which makes it 32 bytes long.
std::string RewardService::freshAuthKey() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

Answer RewardService::lookup(const std::string& body) {
  std::lock_guard lock(mutex_);
  ++lookups_;
  auto envelope = game::PacketReq::fromJson(body);
  // The comma expression counts the refusal and then yields the answer. Later returns for
  // non-members, configured results and reached limits do not raise rejected_.
  if (!envelope) return ++rejected_, result(kResultBadRequest);
  // In a lookup the envelope's id is the game's serial number; in an update it is the member's.
  if (envelope->id != config_.gSN) return ++rejected_, result(kResultMismatch);
  auto req = game::openSealedRequest<game::GameGetDAccountReq>(*envelope, config_.key);
  if (!req) return ++rejected_, result(kResultBadSeal);
  if (req->cSN != config_.cSN || req->gSN != config_.gSN || req->gameAccountTypeID.empty()) {
    return ++rejected_, result(kResultMismatch);
  }
  // A configured 1 means success, so it falls through to a real answer instead of a bare code.
  if (config_.lookupResult && *config_.lookupResult != 1) return result(*config_.lookupResult);

  auto it = accounts_.find(req->gameAccountTypeID);
  if (it == accounts_.end()) {
    if (!config_.membersByDefault || config_.nonMembers.count(req->gameAccountTypeID)) {
      return result(kResultNotMember);
    }
    Account a;
    a.id = req->gameAccountTypeID;
    a.dAccountSN = nextSerial_++;
    // This second index lets update get from the serial in the envelope to the account.
    bySerial_[a.dAccountSN] = a.id;
    it = accounts_.emplace(a.id, std::move(a)).first;
  }
  // Each successful lookup replaces the auth key, for known accounts too, so an update sealed with
  // the earlier key is then refused.
  it->second.auk = freshAuthKey();
  auto sealed =
      game::sealAnswer(game::GameGetDAccountResDecrypt{it->second.dAccountSN, it->second.auk}.toJson(), config_.key);
  if (!sealed) return Answer{500, "{\"error\":\"cannot seal\"}"};
  return Answer{200, *sealed};
}

Answer RewardService::update(const std::string& body) {
  std::lock_guard lock(mutex_);
  ++updates_;
  auto envelope = game::PacketReq::fromJson(body);
  if (!envelope) return ++rejected_, result(kResultBadRequest);
  auto serial = bySerial_.find(envelope->id);
  if (serial == bySerial_.end()) return ++rejected_, result(kResultUnknownMember);
  // at() finds the account because lookup fills both maps together and nothing is erased from
  // them.
  Account& account = accounts_.at(serial->second);
  // Only the newest auth key opens a points update; an older one is refused.
  const std::string usedKey = account.auk;
  auto req = game::openSealedRequest<game::GameRBUPDReq>(*envelope, usedKey);
  if (!req) return ++rejected_, result(kResultBadSeal);
  // The sealed content must name the same member as the envelope's id outside it. Zero points are
  // allowed: they award nothing but still change the auth key.
  if (req->cSN != config_.cSN || req->gSN != config_.gSN || req->dAccountSN != account.dAccountSN ||
      req->gameAccountTypeID != account.id || req->rb < 0) {
    return ++rejected_, result(kResultMismatch);
  }
  if (config_.updateResult && *config_.updateResult != 1) return result(*config_.updateResult);
  // The game's limit is tested first, so its code is returned when both limits are reached.
  if (gamePoints_ >= config_.gameLimit) return result(kResultGameLimit);
  if (account.points >= config_.userLimit) return result(kResultUserLimit);

  // Grants as much as both limits leave. With 900 of 1000 points held, a request for 300 and 5000
  // left in the game, the award is min(300, 100, 5000) = 100 and overUserRB becomes 1. The checks
  // above keep both remainders positive.
  const std::int64_t award =
      std::min<std::int64_t>({req->rb, config_.userLimit - account.points, config_.gameLimit - gamePoints_});
  account.points += award;
  gamePoints_ += award;
  game::GameRBUPDResDecrypt out;
  out.rb = static_cast<std::int32_t>(award);
  out.overUserRB = account.points >= config_.userLimit ? 1 : 0;
  out.overGameRB = gamePoints_ >= config_.gameLimit ? 1 : 0;
  // From here account.auk is the next key, so the answer has to be sealed with the copy taken
  // earlier.
  out.auk = account.auk = freshAuthKey();
  // The answer is sealed with the key that sealed the request; it carries the next one.
  auto sealed = game::sealAnswer(out.toJson(), usedKey);
  if (!sealed) return Answer{500, "{\"error\":\"cannot seal\"}"};
  Answer a{200, *sealed};
  // updates_ counts refused calls too, so the number is that of the call, not of the award. The
  // wait itself is left to the caller, after the mutex is released.
  if (config_.stallUpdates.contains(updates_)) a.holdMs = config_.stallMs;
  return a;
}

// This request is plain JSON without a seal. It creates no account: an unknown identifier raises
// the total but no account's own count.
Answer RewardService::dailyLogin(const std::string& body) {
  std::lock_guard lock(mutex_);
  auto req = game::FirstLoginReq::fromJson(body);
  if (!req || req->cSN != config_.cSN || req->gSN != config_.gSN || req->gameAccountTypeID.empty()) {
    ++rejected_;
    return result(kResultBadRequest);
  }
  ++dailyLogins_;
  lastDailyLogin_ = req->gameAccountTypeID;
  auto it = accounts_.find(req->gameAccountTypeID);
  if (it != accounts_.end()) ++it->second.dailyLogins;
  return Answer{200, "{\"result\":1}"};
}

Answer RewardService::page(const std::string& cSN, const std::string& gSN, const std::string& accountId) {
  std::lock_guard lock(mutex_);
  std::string points = "not a member yet";
  auto it = accounts_.find(accountId);
  if (it != accounts_.end()) points = std::to_string(it->second.points) + " points";
  // The three parameters come straight from the query string, so they are escaped before going
  // into the page.
  std::string html =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Reward points</title></head><body>"
      "<h1>Reward points (local service)</h1><p>Company " +
      htmlEscape(cSN) + ", game " + htmlEscape(gSN) + "</p><p>Account " + htmlEscape(accountId) + ": " +
      htmlEscape(points) + "</p></body></html>\n";
  return Answer{200, html, "text/html; charset=utf-8"};
}

Answer RewardService::stats() {
  std::lock_guard lock(mutex_);
  nlohmann::ordered_json j;
  j["lookups"] = lookups_;
  j["updates"] = updates_;
  j["dailyLogins"] = dailyLogins_;
  j["rejected"] = rejected_;
  j["gamePoints"] = gamePoints_;
  j["lastDailyLogin"] = lastDailyLogin_;
  auto& accounts = j["accounts"] = nlohmann::ordered_json::object();
  for (const auto& [id, a] : accounts_) {
    // The current auth keys are left out of this report.
    accounts[id] = {{"dAccountSN", a.dAccountSN}, {"points", a.points}, {"dailyLogins", a.dailyLogins}};
  }
  return Answer{200, j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

}  // namespace tools
