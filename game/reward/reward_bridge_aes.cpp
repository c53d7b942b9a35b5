/*
 * Runs the client side of the reward service: an account lookup at start-up, a daily login report
 * and updates of earned points, each a routine that awaits its web request. The lookup brings the
 * account number and an auth key. Points updates are sealed with that key, and a successful answer
 * replaces it, so they leave one at a time from pendingPoints_. RB_STATE holds the outcome: signed
 * in, signed out or a result to show. awake() has to load the settings before IRBStart(), which
 * sends nothing if an address or the service key is unusable.
 */
#include "game/reward/reward_bridge_aes.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/io/web_request.h"
#include "engine/platform/device.h"
#include "game/reward/envelope.h"
#include "game/reward/records.h"
#include "engine/io/player_data.h"
#include "engine/core/percent_encoding.h"

namespace game {
namespace {

// Built-in defaults: a local service on the demo port. Real deployments set their own.
constexpr const char* kDefaultServer = "https://127.0.0.1:47443/";
constexpr std::int64_t kDefaultSerial = 1;
constexpr const char* kDefaultPartnerApp = "com.rewardbridge.app";
constexpr std::int64_t kDefaultTimeoutMs = 3000;
// The wait doubles after each failed renewal up to the cap: 5, 10, 20, 40, then 60 seconds each
// time.
constexpr double kFirstRefreshRetry = 5, kLastRefreshRetry = 60;  // seconds

// getUUID() relies on there being exactly 62 characters here; its limit of 248 and its modulus
// must change with the length.
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A function-local static exists from its first use, so the clock can be set before any instance
// is created. All instances share it.
RewardBridgeAES::LocalClock& localClock() {
  static RewardBridgeAES::LocalClock clock;
  return clock;
}

std::tm now() {
  // A clock that has been set replaces the system time for the daily report and for the time
  // digits in a new account id.
  if (localClock()) return localClock()();
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// The local calendar day, "YYYY-MM-DD".
std::string dateText(const std::tm& t) {
  char buf[48];
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections; a tm_mon of 0 prints as
  // 01.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

// The whole text must be a number that fits 64 bits. "3000" is taken, while "3000ms", " 3000" and
// an empty text fall back to the built-in value.
std::int64_t settingInt64(const std::string& key, std::int64_t fallback) {
  auto text = engine::Settings::find(key);
  if (!text) return fallback;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || p != text->data() + text->size()) {
    engine::log("reward: setting " + key + " is not a whole number; using the built-in value");
    return fallback;
  }
  return v;
}

// The lookup answer with "data" (which seals the auth key) replaced by its length.
std::string redactedLookupAnswer(const std::string& text) {
  // The last argument turns exceptions off; bad text comes back as a discarded value, which the
  // next line tests.
  auto j = nlohmann::ordered_json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return "(not a JSON object, " + std::to_string(text.size()) + " characters)";
  auto it = j.find("data");
  // A "data" value that is not a string is replaced by 0, so its content never reaches the log
  // either.
  if (it != j.end()) *it = it->is_string() ? it->get_ref<const std::string&>().size() : 0;
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// Passing an empty clock brings the system time back.
void RewardBridgeAES::setLocalClock(LocalClock clock) { localClock() = std::move(clock); }

void RewardBridgeAES::awake() {
  _backendServer = engine::Settings::get("reward.backend_server", kDefaultServer);
  _frontendServer = engine::Settings::get("reward.frontend_server", kDefaultServer);
  _logServer = engine::Settings::get("reward.log_server", kDefaultServer);
  _cSN = settingInt64("reward.csn", kDefaultSerial);
  _gSN = settingInt64("reward.gsn", kDefaultSerial);
  _partnerApp = engine::Settings::get("reward.partner_app", kDefaultPartnerApp);
  caFile_ = engine::Settings::get("reward.ca_file");
  // The settings refuse (and say so) a value outside 100..60000; the clamp only guards values set
  // from code.
  timeout_ = std::chrono::milliseconds(std::clamp<std::int64_t>(settingInt64("reward.timeout_ms", kDefaultTimeoutMs), 100, 60000));
  _aesKey = engine::Settings::get("reward.key");
  // The environment variable is read only when the settings give no key, so a configured key wins.
  if (_aesKey.empty()) {
    if (const char* env = std::getenv("TESSERA_RB_KEY")) _aesKey = env;
  }
}

// Counts bytes, not characters, and accepts the three AES key lengths. The problem is logged once
// per instance, although start-up may run again after a pause.
bool RewardBridgeAES::keyUsable() {
  const auto n = _aesKey.size();
  if (n == 16 || n == 24 || n == 32) return true;
  if (!keyProblemLogged_) {
    keyProblemLogged_ = true;
    engine::log(
        n == 0 ? "reward: no service key (reward.key in settings.ini or TESSERA_RB_KEY); the reward client stays off"
               : "reward: the service key must be 16, 24 or 32 bytes; the reward client stays off");
  }
  return false;
}

// Goes through all three addresses before answering, so a single log line can name every bad one
// with its reason.
bool RewardBridgeAES::addressesUsable() {
  const std::pair<const char*, const std::string*> addresses[] = {
      {"reward.backend_server", &_backendServer},
      {"reward.frontend_server", &_frontendServer},
      {"reward.log_server", &_logServer},
  };
  std::string refused;
  bool said = false;  // a refused setting has had its line already
  for (const auto& [name, address] : addresses) {
    std::string why;
    // Settings has already reported this one, so it only makes the result false and is left out of
    // the line below.
    if (engine::Settings::refused(name)) said = true;
    else if (!engine::WebAddress::parse(*address, &why)) refused += (refused.empty() ? "" : ", ") + std::string(name) + " (" + why + ")";
  }
  if (refused.empty() && !said) return true;
  // Every bad address has had its line from Settings, so there is nothing to add.
  if (refused.empty()) return false;
  if (!addressProblemLogged_) {
    addressProblemLogged_ = true;
    engine::log("reward: refused " + refused + "; each must be an https:// address with a host, a port from 1 to 65535 if any, "
                "and a path; the reward client stays off");
  }
  return false;
}

// The order matters: the account id must exist before the lookup sends it, and the lookup must
// have finished before firstLogin() tests RB_STATE.
engine::Routine RewardBridgeAES::IRBStart() {
  engine::log("=======================<<<<<<>>>>>>>>>======================");
  if (!addressesUsable() || !keyUsable()) co_return;
  isAccount();
  // Waits frame by frame (no capturing predicate: g++ 12 mishandles non-trivial temporaries in
  // co_await operands).
  const std::uint64_t ticket = ++lastLookupTicket_;
  // The lookup runs as a routine of its own, and the ticket tells this wait which lookup has
  // ended.
  startRoutine(lookup(ticket));
  while (!lookupFinished(ticket)) co_await engine::nextFrame();
  firstLogin();
  // Set even when the lookup failed, which lets RBFocus() try again later. After the early return
  // above it stays unset.
  init = true;
}

void RewardBridgeAES::RBStart() { startRoutine(IRBStart(), "IRBStart"); }

void RewardBridgeAES::RBFocus() {
  // Restarts only after a finished start-up, with a pause since the last restart, and while not
  // signed in. Clearing `retry` first allows one restart for each pause.
  if (init && retry && RB_STATE != STATE_SIGNIN) {
    retry = false;
    RBStart();
  }
}

void RewardBridgeAES::RBPause() { retry = true; }

// Leaves _gameAccountTypeID filled, from the store if an id is there and otherwise from a new one
// that is stored for later runs.
void RewardBridgeAES::isAccount() {
  const std::string stored = engine::prefs(engine()).getString(kAccountKey);
  if (stored.empty()) {
    createAccount();
    return;
  }
  _gameAccountTypeID = stored;
  engine::log("기존계정 : " + _gameAccountTypeID);
}

// Builds 32 characters: 8 random, day and hour, 12 random, minute and second, 4 random. The time
// digits stand at positions 9 to 12 and 25 to 28.
void RewardBridgeAES::createAccount() {
  const std::tm first = now();
  std::string id = getUUID(4) + getUUID(4) + twoDigits(first.tm_mday) + twoDigits(first.tm_hour);
  id += getUUID(4) + getUUID(4) + getUUID(4);
  const std::tm second = now();
  id += twoDigits(second.tm_min) + twoDigits(second.tm_sec) + getUUID(4);
  _gameAccountTypeID = id;
  engine::log("계정 생성 = " + _gameAccountTypeID);
  engine::prefs(engine()).setString(kAccountKey, _gameAccountTypeID);
}

// Draws 32 bytes at a time until enough of them are accepted. If the random source fails, the
// result is empty, not a partial text.
std::string RewardBridgeAES::getUUID(int length) {
  std::string out;
  while (static_cast<int>(out.size()) < length) {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      engine::log("reward: the system random source failed");
      return {};
    }
    // For example, 62 gives "a" again and 247 gives 247 % 62 = 61, which is "9"; 250 is skipped.
    for (unsigned char b : bytes) {
      // 248 = 4 * 62: rejecting the rest keeps every character equally likely.
      if (b < 248 && static_cast<int>(out.size()) < length) out += kAlphabet[b % 62];
    }
  }
  return out;
}

void RewardBridgeAES::firstLogin() {
  if (RB_STATE != STATE_SIGNIN) return;
  auto& prefs = engine::prefs(engine());
  const std::string stored = prefs.getString(kFirstLoginKey);
  const std::tm today = now();
  const std::string dd = twoDigits(today.tm_mday);
  engine::log("day : " + stored);
  engine::log("today : " + dd);
  // Written once and not overwritten here; it plays no part in deciding whether to report.
  if (stored.empty()) prefs.setString(kFirstLoginKey, dd);
  const std::string date = dateText(today);
  // Compares the full date, because a day number alone comes round again every month. The flag
  // covers the time before the answer, when the date is not stored yet.
  if (prefs.getString(kLastDailyLoginKey) == date || dailyLoginInFlight_) return;
  startRoutine(DailyLogin(), "DailyLogin");
}

// Ticket 0 means that nobody waits, so the lookup leaves no entry in finishedLookups_.
engine::Routine RewardBridgeAES::GetMemberSNumber() { return lookup(0); }

// Removes the ticket it finds, so it answers true once per ticket and the list does not grow.
bool RewardBridgeAES::lookupFinished(std::uint64_t ticket) {
  auto it = std::find(finishedLookups_.begin(), finishedLookups_.end(), ticket);
  if (it == finishedLookups_.end()) return false;
  finishedLookups_.erase(it);
  return true;
}

// With `refresh` set, the lookup renews the auth key between points updates, and is more careful
// about changing RB_STATE than the one at start-up.
engine::Routine RewardBridgeAES::lookup(std::uint64_t ticket, bool refresh) {
  // Frees the waiting start-up on every way out of this routine.
  struct Done {
    RewardBridgeAES& self;
    std::uint64_t ticket;
    // A finished ticket says nothing about success; the waiting routine has to look at RB_STATE or
    // authKeyStale_ for that.
    ~Done() {
      if (ticket != 0) self.finishedLookups_.push_back(ticket);
    }
  } done{*this, ticket};

  const GameGetDAccountReq inner{_cSN, _gSN, static_cast<std::uint8_t>(_gameAccountType), _gameAccountTypeID};
  // The envelope carries _gSN and is sealed with the service key, because the account number and
  // auth key are what this lookup is to bring.
  auto body = sealRequest(_gSN, inner.toJson(), _aesKey);
  if (!body) {
    engine::log("reward: the account lookup could not be sealed");
    co_return;
  }
  engine::log("sendStr = " + *body);
  auto request = send(_backendServer, "GameGetDAccountDfcry/", *body);
  co_await *request;
  // A failed exchange changes neither RB_STATE nor the auth key.
  if (exchangeFailed(*request)) co_return;
  // Refers to text inside the request, which therefore has to live until the answer has been read.
  const std::string& text = request->text();
  engine::log("Post complete! RespLength:" + std::to_string(text.size()));
  engine::log("text:" + redactedLookupAnswer(text));

  std::string why;
  auto answer = openSealedAnswer<GameGetDAccountResDecrypt>(text, _aesKey, &why);
  if (!answer) {
    engine::log("reward: account lookup answer unreadable: " + why);
    co_return;
  }
  if (answer->result == 1) {
    _dAccountSN = answer->inner.dAccountSN;
    _authKey = answer->inner.auk;
    authKeyStale_ = false;
    // A renewal keeps STATE_TOAST, so the result of an earlier update that is still to be shown is
    // not lost.
    if (!(refresh && RB_STATE == STATE_TOAST)) RB_STATE = STATE_SIGNIN;
  } else if (answer->result == 10300) {
    engine::log("비계정");
    RB_STATE = STATE_SIGNOUT;
  } else {
    // On a renewal the state stays as it was and authKeyStale_ stays set, which makes
    // pointUpdates() wait and try again. At start-up the same answer means signed out.
    if (!refresh) RB_STATE = STATE_SIGNOUT;
    engine::log("서버로 부터 오류 감지");
  }
}

engine::Routine RewardBridgeAES::DailyLogin() {
  dailyLoginInFlight_ = true;
  struct Clear {
    bool& flag;
    // Runs on every way out, including the early return after a failed exchange, so a later start
    // can report again.
    ~Clear() { flag = false; }
  } clear{dailyLoginInFlight_};
  const std::tm today = now();
  // Taken before sending: if the answer arrives after midnight, the day recorded is still the one
  // the report was made on.
  const std::string date = dateText(today);

  const FirstLoginReq report{_cSN, _gSN, _gameAccountTypeID, static_cast<std::uint8_t>(_gameAccountType)};
  auto request = send(_logServer, "DailyLogin", report.toJson());
  co_await *request;
  if (exchangeFailed(*request)) co_return;  // not recorded: the next start-up today tries again
  engine::log("Post complete! RespLength:" + std::to_string(request->text().size()));
  engine::log("text:" + request->text());
  engine::prefs(engine()).setString(kLastDailyLoginKey, date);
}

// Queues a copy of the amount, so GET_RB_POINT may change at once. A running pointUpdates() picks
// up the new entry in its loop; a second one would use the same auth key twice.
void RewardBridgeAES::GetRewardBridgePoint() {
  pendingPoints_.push_back(GET_RB_POINT);
  if (!updatesRunning_) startRoutine(pointUpdates(), "pointUpdates");
}

engine::Routine RewardBridgeAES::pointUpdates() {
  updatesRunning_ = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{updatesRunning_};

  double retryIn = kFirstRefreshRetry;
  while (!pendingPoints_.empty()) {
    if (authKeyStale_) {
      engine::log("reward: renewing the auth key before the next points update");
      const std::uint64_t ticket = ++lastLookupTicket_;
      startRoutine(lookup(ticket, true));
      while (!lookupFinished(ticket)) co_await engine::nextFrame();
      // Without an account no queued update can be sent, so all of them are dropped and the
      // routine ends.
      if (RB_STATE == STATE_SIGNOUT) {
        engine::log("reward: signed out; " + std::to_string(pendingPoints_.size()) + " points updates dropped");
        pendingPoints_.clear();
        break;
      }
      if (authKeyStale_) {
        engine::log("reward: the auth key could not be renewed; trying again in " +
                    std::to_string(static_cast<int>(retryIn)) + " s");
        // Nothing has been taken from the queue yet, so the same update is still in front after
        // the wait.
        co_await engine::seconds(retryIn);
        retryIn = std::min(retryIn * 2, kLastRefreshRetry);
        continue;
      }
      // The next renewal that fails starts again from the short wait.
      retryIn = kFirstRefreshRetry;
    }
    const std::int32_t points = pendingPoints_.front();
    // Sealed only now, so each update uses the key the previous answer brought.
    const std::string key = _authKey;
    const GameRBUPDReq inner{_cSN,       _gSN, points, _gameAccountTypeID, static_cast<std::uint8_t>(_gameAccountType),
                             _dAccountSN};
    auto body = sealRequest(_dAccountSN, inner.toJson(), key);
    if (!body) {
      engine::log("reward: points update not sent: the auth key cannot seal");
      // Dropped rather than retried; the key is marked stale, so a lookup comes before the next
      // update.
      pendingPoints_.pop_front();
      authKeyStale_ = true;
      continue;
    }
    engine::log("sendStr = " + *body);
    auto request = send(_backendServer, "GameRBUPDDfcry/", *body);
    co_await *request;
    // Taken off whether or not the exchange succeeded. After a failure the service may already
    // have counted the points, so the update is not sent again.
    pendingPoints_.pop_front();
    // Until an answer proves otherwise, the service may have moved on to a key we never saw.
    authKeyStale_ = true;
    if (exchangeFailed(*request)) continue;

    std::string why;
    // Opened with the copy of the key that sealed the request, since a lookup may have replaced
    // _authKey during the wait.
    auto answer = openSealedAnswer<GameRBUPDResDecrypt>(request->text(), key, &why);
    if (!answer) {
      engine::log("reward: points update answer unreadable: " + why);
      continue;
    }
    switch (answer->result) {
      case 1:
        // The answer's new key must be stored before the loop seals the next update.
        _authKey = answer->inner.auk;
        authKeyStale_ = false;
        REAL_RB_POINT = answer->inner.rb;
        // The player's limit takes precedence: if both fields are 1, RB_OVER is 2. These are the
        // `over` values that RBToast::StartRBTost() takes.
        RB_OVER = answer->inner.overUserRB >= 1 ? 2 : answer->inner.overGameRB >= 1 ? 1 : 0;
        RB_STATE = STATE_TOAST;
        break;
      // This answer and the next award nothing, and no new key is read from them. The current key
      // stays in use, and RB_OVER becomes 3 for the game's limit or 4 for the player's.
      case 10201:
        authKeyStale_ = false;
        REAL_RB_POINT = 0;
        RB_OVER = 3;
        RB_STATE = STATE_TOAST;
        break;
      case 10202:
        authKeyStale_ = false;
        REAL_RB_POINT = 0;
        RB_OVER = 4;
        RB_STATE = STATE_TOAST;
        break;
      // The key stays marked as stale, so another update in the queue first triggers a renewal.
      default:
        engine::log("서버로 부터 오류 감지");
        break;
    }
  }
}

// Updates already queued hold their own amounts, so zeroing the points here does not alter them.
void RewardBridgeAES::ClearState() {
  RB_STATE = STATE_SIGNIN;
  GET_RB_POINT = 0;
  REAL_RB_POINT = 0;
}

// Signed out opens the service's page, signed in starts the partner app. In any other state, such
// as STATE_TOAST, a press does nothing.
void RewardBridgeAES::OnRewerdBridgeButton() {
  if (RB_STATE == STATE_SIGNOUT) {
    GoRewardBridge();
  } else if (RB_STATE == STATE_SIGNIN) {
    excuteApp();
  }
}

std::string RewardBridgeAES::rewardBridgeAddress() const {
  const std::string query = "CSN=" + std::to_string(_cSN) + "&GSN=" + std::to_string(_gSN) +
                            "&GameAccountType=" + std::to_string(_gameAccountType) +
                            "&GameAccountTypeID=" + engine::percentEncode(_gameAccountTypeID) +
                            "&GameMarketType=" + std::to_string(_gameMarketType);
  // Built on the parsed address, so the page opened is on the host that was checked.
  const auto base = engine::WebAddress::parse(_frontendServer);
  // An address that does not parse gives an empty text, which GoRewardBridge() takes as the sign
  // to open nothing.
  return base ? base->withPath("DFLGame/", query).text() : std::string();
}

void RewardBridgeAES::GoRewardBridge() {
  const std::string url = rewardBridgeAddress();
  if (url.empty()) {
    engine::log("reward: reward.frontend_server is not a usable https:// address; no page opened");
    return;
  }
  engine::log("url = " + url);
  if (!engine::Device::openAddress(url)) engine::log("reward: the browser could not be started");
}

void RewardBridgeAES::excuteApp() {
  if (!engine::Device::launchApp(_partnerApp)) {
    engine::log("reward: no launch address configured for " + _partnerApp + "; nothing launched");
  }
}

// The caller owns the request and keeps it alive while awaiting it and reading its text. A bad
// base address also yields a request, so callers have one failure path, through exchangeFailed().
std::unique_ptr<engine::WebRequest> RewardBridgeAES::send(const std::string& base, std::string_view path,
                                                         const std::string& body) {
  engine::WebRequestOptions options;
  options.timeout = timeout_;
  options.caFile = caFile_;
  // The path is joined to the parsed base, never to its text: "https://host" + "x" must not
  // become the host "hostx".
  const auto address = engine::WebAddress::parse(base);
  if (!address) return engine::WebRequest::post(base, body, options);  // refused there, with the reason
  return engine::WebRequest::post(address->withPath(path), body, options);
}

// True means the exchange failed and the response code and error are already logged, so callers
// only have to stop or move on.
bool RewardBridgeAES::exchangeFailed(const engine::WebRequest& request) {
  if (request.succeeded()) return false;
  engine::log(std::to_string(request.responseCode()));
  engine::log(request.error());
  return true;
}

}  // namespace game
