// The crash soak: recorded real play (paint, bombs, the background, a finished picture, home) is
// replayed by the game binary on one data folder, round after round, and killed with SIGKILL at
// random moments. After each round what was committed must still be there: the store passes
// SQLite's integrity check, every saved painting decodes at its picture's size, painted cells never
// fall below the last autosave (or, without one, the last save), gold and cleared marks never go
// backwards, gold spent on a bomb always has the bomb's cells, and no stale temporary file is left.
//
// Three kills in four are aimed at frames by which the autosave must have kept a painted cell.
// TESSERA_SOAK_ROUNDS overrides the number of rounds (else TESSERA_SOAK_DEFAULT_ROUNDS, which the
// test's registration sets, else 200); TESSERA_SOAK_SEED the seed of
// the kill moments (printed, so a failing soak can be run again).
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "app/game_process.h"
#include "engine/gfx/png.h"
#include "engine/io/kv_store.h"
#include "game/state/item_payments.h"
#include "game/play/level_manager.h"
#include "soak/played_session.h"

namespace {

namespace fs = std::filesystem;
using soak::Cell;

std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Seconds of game time after which a painted cell must be on disk, when the game autosaves (0 when
// it saves only on the background, on home and on completion).
template <class M>
constexpr double autosaveWindow() {
  if constexpr (requires { M::AUTOSAVE_LONGEST; M::AUTOSAVE_TICK; })
    return M::AUTOSAVE_LONGEST + M::AUTOSAVE_TICK;
  else
    return 0;
}

std::string integrity(const fs::path& db) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(h);
    return "cannot be opened";
  }
  std::string result;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  } else {
    result = sqlite3_errmsg(h);
  }
  sqlite3_finalize(st);
  sqlite3_close(h);
  return result;
}

std::vector<int> clearsOf(const std::string& text) {
  std::vector<int> flags;
  std::stringstream s(text);
  std::vector<std::string> parts;
  for (std::string p; std::getline(s, p, ',');) parts.push_back(p);
  if (!text.empty() && text.back() == ',') parts.push_back("");
  if (!parts.empty()) parts.pop_back();  // the part after the last comma is not an entry
  for (const auto& p : parts) flags.push_back(p == "1" ? 1 : 0);
  return flags;
}

struct Committed {
  int gold = 0;
  std::vector<int> clears;
  std::set<Cell> painted;
};

class Soak {
 public:
  Soak(const fs::path& data, const soak::PlayedSession& s, bool cleansTemporaries)
      : data_(data), s_(s), cleansTemporaries_(cleansTemporaries) {}

  // Reads what the data folder holds now, noting every fault in `faults`.
  Committed read(std::vector<std::string>& faults, const std::set<fs::path>& tempsBefore) {
    Committed c;
    for (const auto& e : fs::directory_iterator(data_)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".sqlite3") {
        if (auto r = integrity(e.path()); r != "ok") faults.push_back(name + " fails the integrity check: " + r);
      }
      if (cleansTemporaries_ && name.find(".tmp") != std::string::npos && tempsBefore.count(e.path()))
        faults.push_back("a temporary file from an earlier round is still there: " + name);
      std::smatch m;
      if (std::regex_match(name, m, std::regex(R"((\d+)\.PNG)"))) {
        const int n = std::stoi(m[1]);
        auto picture = engine::decodePng(readBytes(fs::path(TESSERA_ASSETS_DIR) / "LEVEL" / (m[1].str() + ".png")));
        auto saved = engine::decodePng(readBytes(e.path()));
        if (!saved) {
          faults.push_back(name + " does not decode");
        } else if (!picture || saved->width() != picture->width() || saved->height() != picture->height()) {
          faults.push_back(name + " is not at its picture's size");
        } else if (n == s_.picture) {
          for (int x = 0; x < saved->width(); ++x)
            for (int y = 0; y < saved->height(); ++y)
              if (saved->getPixel(x, y).a > 0) c.painted.insert({x, y});
        }
      }
    }
    auto prefs = engine::KeyValueStore::open(data_ / "prefs.sqlite3");
    // Gold paid for cells never saved comes back at the next start; it is not lost.
    const auto owed = game::itemGoldOwed(
        game::parseItemPayments(prefs->getString(game::ITEM_PAYMENTS_KEY)),
        prefs->hasKey(game::UNSAVED_ITEM_GOLD_KEY) ? prefs->getInt(game::UNSAVED_ITEM_GOLD_KEY) : 0,
        [&](const game::ItemPayment& p) { return p.picture == s_.picture && c.painted.count({p.cell.x, p.cell.y}) > 0; });
    c.gold = prefs->getInt("gold") + static_cast<int>(owed);
    c.clears = clearsOf(prefs->getString("clears"));
    return c;
  }

  std::set<fs::path> temps() const {
    std::set<fs::path> t;
    for (const auto& e : fs::directory_iterator(data_))
      if (e.path().filename().string().find(".tmp") != std::string::npos) t.insert(e.path());
    return t;
  }

  // What must hold between the state before a round and after it; `frame` is the last frame the
  // game reported reaching.
  void compare(const Committed& before, const Committed& after, std::uint64_t frame, std::vector<std::string>& faults) {
    std::size_t lost = 0;
    for (const auto& c : before.painted) lost += !after.painted.count(c);
    if (lost) faults.push_back(std::to_string(lost) + " painted cells of the last round are gone");

    // The autosave (or the last save today) covers everything painted long enough before the kill.
    std::uint64_t due = 0;
    const double window = autosaveWindow<game::LevelManager>();
    const auto frames = static_cast<std::uint64_t>(window * 60 + 0.5) + 1;
    if (window > 0 && frame > frames) due = frame - frames;
    for (auto f : s_.saveFrames)
      if (f < frame) due = std::max(due, f);
    std::size_t unsaved = 0;
    for (const auto& c : s_.paintedBy(due)) unsaved += !after.painted.count(c) && !before.painted.count(c);
    if (unsaved)
      faults.push_back(std::to_string(unsaved) + " cells painted by frame " + std::to_string(due) +
                       " are not saved (the game reached frame " + std::to_string(frame) + ")");

    for (std::size_t i = 0; i < before.clears.size(); ++i)
      if (before.clears[i] && (i >= after.clears.size() || !after.clears[i]))
        faults.push_back("picture " + std::to_string(i + 1) + " lost its cleared mark");

    // Gold: what went must be bombs (whose cells are then saved); what came, the finished picture.
    bool explained = false;
    for (std::size_t k = 0; k <= s_.purchases.size() && !explained; ++k)
      for (int c : {0, 1}) {
        if (after.gold != before.gold - static_cast<int>(k) * game::LevelManager::ITEM_PRICE + c * s_.completionGold)
          continue;
        explained = true;
        for (std::size_t j = 0; j < k; ++j) {
          std::size_t missing = 0;
          for (const auto& cell : s_.purchases[j].cells) missing += !after.painted.count(cell);
          if (missing)
            faults.push_back("bomb " + std::to_string(j + 1) + " was paid for but " + std::to_string(missing) +
                             " of its cells are not saved");
        }
      }
    if (!explained)
      faults.push_back("gold went from " + std::to_string(before.gold) + " to " + std::to_string(after.gold) +
                       ", which no bombs and no finished picture explain");
  }

 private:
  fs::path data_;
  const soak::PlayedSession& s_;
  bool cleansTemporaries_;
};

std::uint64_t lastReportedFrame(const std::string& output) {
  std::uint64_t f = 0;
  static const std::regex line(R"(replay: frame (\d+))");
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) f = std::stoull((*it)[1]);
  return f;
}

// The frames the replay reports (every 30th) by which some cell was painted more than `window`
// seconds (and the report's own lag) before, after the last save the session makes anyway
// (background, home, an item's payment).
std::vector<std::uint64_t> framesOwingASave(const soak::PlayedSession& s, double window) {
  std::vector<std::uint64_t> out;
  if (window <= 0) return out;
  const auto lag = static_cast<std::uint64_t>(window * 60 + 0.5) + 1 + 30;
  for (std::uint64_t f = 30; f <= s.completedFrame; f += 30) {
    if (f <= lag) continue;
    std::uint64_t saved = 0;
    for (auto sf : s.saveFrames)
      if (sf < f) saved = std::max(saved, sf);
    for (const auto& bomb : s.purchases)  // an item's cells are written with its payment
      if (bomb.frame < f) saved = std::max(saved, bomb.frame);
    for (const auto& [at, cell] : s.paintedAt)
      if (at > saved && at + lag <= f) {
        out.push_back(f);
        break;
      }
  }
  return out;
}

// The id of a process that has ended (and been reaped).
pid_t deadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// Copies the data folder's files (the game's own, flat) to `to`, replacing what is there.
void copyFolder(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename());
}

TEST(CrashSoak, KilledAtRandomMomentsNothingCommittedIsLost) {
  // The player's TESSERA_SOAK_ROUNDS, else the registration's TESSERA_SOAK_DEFAULT_ROUNDS.
  const char* roundsText = std::getenv("TESSERA_SOAK_ROUNDS");
  if (!roundsText || !*roundsText) roundsText = std::getenv("TESSERA_SOAK_DEFAULT_ROUNDS");
  const int rounds = roundsText && *roundsText ? std::max(1, std::atoi(roundsText)) : 200;
  const char* seedText = std::getenv("TESSERA_SOAK_SEED");
  const std::uint64_t seed = seedText ? std::strtoull(seedText, nullptr, 10) : std::random_device{}();
  std::mt19937_64 rng(seed);

  apptest::XdgTree xdg;
  const fs::path data = xdg.root() / "soak", scratch = xdg.root() / "scratch";
  soak::prepareDataFolder(data, 100000);
  const fs::path rec = xdg.root() / "play.rec";
  // Each round's play is recorded on a copy of the data folder as it is then, so the replay meets
  // the screens the recording saw: it goes on with the picture a killed round left, and once a
  // picture is finished moves on to the next one.
  std::set<int> unplayable;  // pictures the script cannot finish (cells under the controls, ...)
  auto record = [&](int round) {
    for (;;) {
      copyFolder(data, scratch);
      auto s = soak::playSession(scratch, seed + static_cast<std::uint64_t>(round), unplayable);
      if (s.failure.empty() || s.picture == 0 || unplayable.size() > 20) {
        std::ofstream(rec) << s.recording.text();
        return s;
      }
      unplayable.insert(s.picture);
    }
  };

  // How long a whole replay takes here, so the kills spread over all of it.
  auto first = record(0);
  ASSERT_EQ(first.failure, "");
  ASSERT_GT(first.completedFrame, 0u);
  ASSERT_EQ(first.purchases.size(), 2u);
  copyFolder(data, scratch);
  const auto t0 = std::chrono::steady_clock::now();
  auto whole = apptest::runGame({{"--headless", "--replay", rec.string(), "--data-dir", scratch.string()}, xdg.env()});
  const auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  ASSERT_EQ(whole.exitCode, 0) << whole.output;
  std::uniform_int_distribution<long> killAt(1, wholeMs.count() * 11 / 10);

  std::vector<std::string> faults;
  Committed committed = Soak(data, first, false).read(faults, {});
  ASSERT_TRUE(faults.empty());
  // Whether this build removes the temporaries of interrupted saves when it starts: a stale one
  // (its writer gone) is planted and a start looks at it. Only then is a left temporary a fault.
  const fs::path planted = data / (".1.PNG.tmp-" + std::to_string(deadPid()) + "-0");
  std::ofstream(planted) << "half a picture";
  ASSERT_EQ(apptest::runGame({{"--headless", "--frames", "1", "--data-dir", data.string()}, xdg.env()}).exitCode, 0);
  const bool cleansTemporaries = !fs::exists(planted);
  fs::remove(planted);
  int killed = 0, finished = 0, losses = 0, pictures = 0, paintingKills = 0;
  std::set<int> played;
  std::vector<std::string> report;
  for (int round = 1; round <= rounds; ++round) {
    const auto session = record(round);
    if (!session.failure.empty()) {
      report.push_back("round " + std::to_string(round) + ": no play to record: " + session.failure);
      ++losses;
      break;
    }
    played.insert(session.picture);
    Soak check(data, session, cleansTemporaries);
    committed = check.read(faults, {});  // the painting of this round's picture
    const auto temps = check.temps();
    apptest::GameProcess p{{"--headless", "--replay", rec.string(), "--data-dir", data.string()}, xdg.env()};
    // Most kills land at a frame by which a cell was painted longer than the autosave window ago
    // with no other save since: there a save that came late or never shows as lost cells. The rest
    // land at any moment of the run (start-up, the clear panel, home), timed by the clock.
    const auto aims = framesOwingASave(session, autosaveWindow<game::LevelManager>());
    if (std::uniform_int_distribution<int>(0, 3)(rng) > 0 && !aims.empty()) {
      const std::uint64_t at = aims[std::uniform_int_distribution<std::size_t>(0, aims.size() - 1)(rng)];
      const std::string line = "replay: frame " + std::to_string(at) + "\n";
      p.signalWhen = [line](const std::string& output) { return output.find(line) != std::string::npos; };
      p.signal = SIGKILL;
      ++paintingKills;
    } else {
      p.killAfter = std::chrono::milliseconds(killAt(rng));
    }
    auto run = apptest::runGame(p);
    if (run.signal == SIGKILL) {
      ++killed;
    } else if (run.exitCode == 0) {
      ++finished;
    } else {
      report.push_back("round " + std::to_string(round) + ": the game failed: " + run.output.substr(0, 2000));
      ++losses;
      continue;
    }
    std::vector<std::string> roundFaults;
    // A game killed before it opened its data folder had no chance to clear the temporaries of
    // earlier rounds: they are looked at after a round whose game was seen running frames.
    const bool ranFrames = run.exitCode == 0 || lastReportedFrame(run.output) > 0;
    Committed now = check.read(roundFaults, ranFrames ? temps : std::set<fs::path>{});
    check.compare(committed, now, run.signal == SIGKILL ? lastReportedFrame(run.output) : UINT64_MAX / 2, roundFaults);
    if (!roundFaults.empty()) {
      ++losses;
      for (const auto& f : roundFaults) report.push_back("round " + std::to_string(round) + ": " + f);
    }
  }
  pictures = static_cast<int>(played.size());
  // A last start clears what the last kill may have left.
  Soak check(data, first, cleansTemporaries);
  const auto temps = check.temps();
  auto last = apptest::runGame({{"--headless", "--frames", "2", "--data-dir", data.string()}, xdg.env()});
  EXPECT_EQ(last.exitCode, 0) << last.output;
  std::vector<std::string> lastFaults;
  check.read(lastFaults, temps);
  if (cleansTemporaries) { EXPECT_TRUE(check.temps().empty()) << "temporary files left after a clean start"; }
  for (const auto& f : lastFaults) report.push_back("after the last start: " + f);

  std::cout << "crash soak: " << rounds << " rounds (" << killed << " killed, " << paintingKills << " of them aimed at painting, " << finished << " to the end, "
            << pictures << " pictures), " << losses << " with losses; a whole replay " << wholeMs.count()
            << " ms; autosave window " << autosaveWindow<game::LevelManager>() << " s; stale temporaries "
            << (cleansTemporaries ? "checked" : "not checked (this build keeps them)") << "; kill seed " << seed
            << std::endl;
  for (std::size_t i = 0; i < report.size() && i < 20; ++i) ADD_FAILURE() << report[i];
  EXPECT_EQ(losses, 0);
  EXPECT_GT(killed, 0);
  EXPECT_GT(paintingKills, 0) << "no round was killed while painting";
}

// The soak runs for many minutes: a SIGTERM (ctest's time-out, a stopped CI job) must end it, also
// once the process has started SDL, whose own handlers would turn the signal into an event nobody
// reads. Runs the soak in a child and stops it once it has started a game of its own.
TEST(SoakProcess, EndsOnSigtermWhileItPlays) {
  // Its own temporary folder and process group: what the stopped soak leaves (its folders, the game
  // it had started) is cleared away after.
  const fs::path scratch = fs::temp_directory_path() / ("tessera-soak-term-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const pid_t soak = ::fork();
  ASSERT_GE(soak, 0);
  if (soak == 0) {
    ::setpgid(0, 0);
    ::setenv("TESSERA_SOAK_ROUNDS", "1000", 1);
    ::setenv("TMPDIR", scratch.c_str(), 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl("/proc/self/exe", "tessera_tests", "--gtest_filter=CrashSoak.*", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto playing = [&] {
    std::ifstream children("/proc/" + std::to_string(soak) + "/task/" + std::to_string(soak) + "/children");
    std::string any;
    return static_cast<bool>(children >> any);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!playing() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(playing()) << "the soak started no game";
  ::kill(soak, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((ended = ::waitpid(soak, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < grace)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ended == 0) {
    ::kill(soak, SIGKILL);
    ::waitpid(soak, &status, 0);
  }
  ::kill(-soak, SIGKILL);  // the game it had started
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fs::remove_all(scratch);
  ASSERT_NE(ended, 0) << "the soak was still running 20 s after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

}  // namespace
