#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace tools {

// How the local service behaves; every field is a command-line option.
struct ServiceConfig {
  std::string key;  // the service key both sides share
  std::int64_t cSN = 1;
  std::int64_t gSN = 1;
  std::int64_t userLimit = 1000;          // points one player can collect
  std::int64_t gameLimit = 1000000;       // points the whole game can hand out
  bool membersByDefault = true;           // an unknown identifier becomes a member at first lookup
  std::set<std::string> nonMembers;       // identifiers answered with 10300
  std::optional<int> lookupResult;        // forced result code for every lookup
  std::optional<int> updateResult;        // forced result code for every points update
  std::optional<int> httpStatus;          // forced HTTP status for every POST
  std::optional<std::string> answerBody;  // forced raw answer body for every POST
  int delayMs = 0;                        // wait before answering a POST
  std::set<int> stallUpdates;             // these points updates (1 = the first) are applied, then
  int stallMs = 5000;                     // answered only after this long (a client time-out)
};

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  int holdMs = 0;  // wait this long after the work is done before answering
};

// The protocol side of the service: bodies in, answers out. Thread-safe (the HTTP server answers
// on a pool of threads).
class RewardService {
 public:
  explicit RewardService(ServiceConfig config);

  // A forced status or body for POST routes, if any is configured.
  std::optional<Answer> forcedAnswer() const;

  Answer lookup(const std::string& body);
  Answer update(const std::string& body);
  Answer dailyLogin(const std::string& body);
  Answer page(const std::string& cSN, const std::string& gSN, const std::string& accountId);
  Answer stats();

  int delayMs() const { return config_.delayMs; }

 private:
  struct Account {
    std::string id;
    std::int64_t dAccountSN = 0;
    std::string auk;
    std::int64_t points = 0;
    int dailyLogins = 0;
  };

  static Answer result(int code);
  std::string freshAuthKey();

  ServiceConfig config_;
  std::mutex mutex_;
  std::map<std::string, Account> accounts_;       // by account identifier
  std::map<std::int64_t, std::string> bySerial_;  // member number -> identifier
  std::int64_t nextSerial_ = 1001;
  std::int64_t gamePoints_ = 0;
  int lookups_ = 0, updates_ = 0, dailyLogins_ = 0, rejected_ = 0;
  std::string lastDailyLogin_;
};

// Result codes beyond the ones the game knows, for requests the service cannot accept.
inline constexpr int kResultBadRequest = 10001;  // not an envelope or not JSON
inline constexpr int kResultBadSeal = 10002;     // data not sealed with the expected key
inline constexpr int kResultMismatch = 10003;    // serial numbers or identity do not match
inline constexpr int kResultUnknownMember = 10004;
inline constexpr int kResultNotMember = 10300;
inline constexpr int kResultGameLimit = 10201;
inline constexpr int kResultUserLimit = 10202;

}  // namespace tools
