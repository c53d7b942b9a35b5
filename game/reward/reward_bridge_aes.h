#pragma once
// RewardBridgeAES: the reward-points client. A scene-surviving singleton that gives the player an
// account identifier, looks the account up at the reward service, reports one daily login per
// local calendar day, sends points updates and hands over to the service's web page or partner
// app. Screens poll GetRBState() each frame; nothing here calls a screen.
//
// Settings (engine::Settings, with built-in defaults): reward.backend_server,
// reward.frontend_server, reward.log_server (https base addresses, engine::WebAddress; any other
// address keeps the client off, since the lookup and the daily login would travel in the clear or
// to another host), reward.csn,
// reward.gsn, reward.partner_app (package identifier), reward.ca_file (PEM authorities to trust
// instead of the system store), reward.timeout_ms (how long one exchange may take, default 3000). The service key comes only from reward.key in the settings file or
// the TESSERA_RB_KEY environment variable; it is never logged, and without a usable one the client
// stays in its initial state.
//
// Every routine runs on this object, so it carries on across scene loads and dies with the app.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "game/services/singleton.h"

namespace engine {
class WebRequest;
}

namespace game {

class RewardBridgeAES : public Singleton<RewardBridgeAES> {
 public:
  static constexpr std::int32_t STATE_SIGNOUT = -1;
  static constexpr std::int32_t STATE_PROCESS = 0;
  static constexpr std::int32_t STATE_SIGNIN = 1;
  static constexpr std::int32_t STATE_TOAST = 2;

  // Fields the service and the screens see, in the game's order.
  std::string _gameAccountTypeID;
  std::int64_t _dAccountSN = 0;
  std::string _authKey;
  std::int32_t RB_STATE = STATE_PROCESS;
  std::int32_t GET_RB_POINT = 0;
  std::int32_t REAL_RB_POINT = 0;
  std::int32_t RB_OVER = 0;
  bool retry = false;
  bool init = false;

  // Deployment settings, read when the client wakes.
  std::string _backendServer;
  std::string _frontendServer;
  std::string _logServer;
  std::int64_t _cSN = 0;
  std::int64_t _gSN = 0;
  std::int32_t _gameAccountType = 0;
  std::int32_t _gameMarketType = 1;
  std::string _partnerApp;

  void awake() override;

  // Start-up: account, lookup, daily-login check; sets `init` at its end. Without a usable service
  // key it logs why and ends at once, leaving everything as it was.
  engine::Routine IRBStart();
  void RBStart();
  // On regaining focus: repeats the start-up when it ran before, a pause was seen and the player
  // is not signed in.
  void RBFocus();
  void RBPause();
  std::int32_t GetRBState() const { return RB_STATE; }
  void SetRBState(std::int32_t s) { RB_STATE = s; }

  void isAccount();
  void createAccount();
  // `length` characters of [a-zA-Z0-9] from the system's secure random source; empty if <= 0.
  std::string getUUID(int length);
  // At most one daily-login report per local calendar day while signed in.
  void firstLogin();
  engine::Routine GetMemberSNumber();
  engine::Routine DailyLogin();

  void SetRbPoint(std::int32_t pt) { GET_RB_POINT = pt; }
  std::int32_t GetRbPoint() const { return GET_RB_POINT; }
  // Queues a points update of GET_RB_POINT. Updates go one at a time, each sealed with the newest
  // auth key; one asked for while another is in flight waits its turn. An update that fails (on
  // the network, by time-out, with an answer that cannot be read or an unexpected result) is not
  // sent again, since the service may have applied it; but its auth key may be stale, so a fresh
  // account lookup comes before the next update is sealed. While that lookup fails the queue
  // waits and retries, longer each time.
  void GetRewardBridgePoint();
  std::int32_t GetRealRbPoint() const { return REAL_RB_POINT; }
  void SetRealRbPoint(std::int32_t pt) { REAL_RB_POINT = pt; }
  std::int32_t GetRBOver() const { return RB_OVER; }
  void SetRBOver(std::int32_t b) { RB_OVER = b; }
  void ClearState();
  void OnRewerdBridgeButton();
  void GoRewardBridge();
  void excuteApp();

  // Points updates asked for and not yet answered (the one in flight included).
  std::size_t pendingPointUpdates() const { return pendingPoints_.size(); }
  // The web page address GoRewardBridge opens.
  std::string rewardBridgeAddress() const;

  // Local wall-clock time for the account identifier and the daily-login day; tests replace it
  // (nullptr restores the system's local time).
  using LocalClock = std::function<std::tm()>;
  static void setLocalClock(LocalClock clock);

  static constexpr const char* kAccountKey = "Account";
  static constexpr const char* kFirstLoginKey = "FirstLogin";
  static constexpr const char* kLastDailyLoginKey = "LastDailyLogin";

 private:
  bool keyUsable();
  bool addressesUsable();
  std::unique_ptr<engine::WebRequest> send(const std::string& base, std::string_view path, const std::string& body);
  // Logs a failed exchange as the game does (code, then description); true when it failed.
  static bool exchangeFailed(const engine::WebRequest& request);
  // ticket 0: nobody waits. A refresh only renews the auth key: a result waiting for the game
  // screen (state 2) stays, and an answer other than 1 or 10300 leaves the state alone.
  engine::Routine lookup(std::uint64_t ticket, bool refresh = false);
  bool lookupFinished(std::uint64_t ticket);
  engine::Routine pointUpdates();

  std::string _aesKey;  // never logged
  std::string caFile_;
  std::chrono::milliseconds timeout_{3000};
  bool keyProblemLogged_ = false;
  bool addressProblemLogged_ = false;
  bool dailyLoginInFlight_ = false;
  bool updatesRunning_ = false;
  bool authKeyStale_ = false;
  std::deque<std::int32_t> pendingPoints_;
  std::uint64_t lastLookupTicket_ = 0;
  std::vector<std::uint64_t> finishedLookups_;
};

}  // namespace game
