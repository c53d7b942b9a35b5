// SIGTERM, SIGINT, SIGHUP and SIGQUIT end every run of the game binary through its normal quit:
// headless or in a window, replaying or not, even once SDL has started a subsystem of its own
// (sound), whose signal handlers only a window's event loop would ever read, and whatever
// dispositions the game inherited. What the player painted is saved. During the start, before
// there is anything to save, a signal ends the process at once.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "app/game_process.h"
#include "engine/io/input_record.h"
#include "platform/silent_bus.h"
#include "engine/io/input_record.h"
#include "engine/gfx/png.h"
#include "soak/played_session.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The highest "replay: frame N" line in the output so far.
std::uint64_t replayedTo(const std::string& output) {
  static const std::regex line(R"(replay: frame (\d+))");
  std::uint64_t best = 0;
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
    best = std::max<std::uint64_t>(best, std::stoull((*it)[1]));
  return best;
}

void inAWindow(apptest::GameProcess& p) {
  p.env["SDL_VIDEODRIVER"] = "offscreen";
  const char* asan = std::getenv("ASAN_OPTIONS");
  p.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
}

// The line the game logs as its first frame begins: from there a signal saves and quits.
bool started(const std::string& out) { return out.find("started in ") != std::string::npos; }

TEST(QuitSignal, ARunThatIsNotReplayingEndsThroughTheNormalQuitOnEachSignalEvenOneInheritedAsIgnored) {
  struct Case {
    bool window;
    int signal;
    const char* name;
    bool inheritedIgnored;  // as `tessera &` from a script passes SIGINT and SIGQUIT on
  };
  for (const Case c : {Case{false, SIGTERM, "SIGTERM", false}, Case{false, SIGINT, "SIGINT", false},
                       Case{false, SIGHUP, "SIGHUP", false}, Case{false, SIGQUIT, "SIGQUIT", false},
                       Case{false, SIGQUIT, "SIGQUIT", true}, Case{false, SIGINT, "SIGINT", true},
                       Case{true, SIGTERM, "SIGTERM", false}, Case{true, SIGINT, "SIGINT", false},
                       Case{true, SIGHUP, "SIGHUP", false}, Case{true, SIGQUIT, "SIGQUIT", true}}) {
    SCOPED_TRACE(std::string(c.window ? "window " : "headless ") + c.name + (c.inheritedIgnored ? " ignored" : ""));
    apptest::XdgTree xdg;
    apptest::GameProcess p{{"--frames", "10000000", "--scene", "MORE"}, xdg.env()};
    if (!c.window) p.args.push_back("--headless");
    else inAWindow(p);
    // Sound on, as on a desktop: SDL's audio brings its event loop, and with it SDL's own handlers.
    p.env["SDL_AUDIODRIVER"] = "dummy";
    if (c.inheritedIgnored) p.ignored = {c.signal};
    p.killAfter = std::chrono::seconds(60);
    p.signal = c.signal;
    p.signalWhen = started;
    auto run = apptest::runGame(p);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("quitting on ") + c.name + ": saving and closing"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("tessera quitting"), std::string::npos) << run.output;
  }
}

TEST(QuitSignal, AHangupIgnoredByNohupStaysIgnored) {
  apptest::XdgTree xdg;
  apptest::GameProcess p{{"--headless", "--frames", "600", "--scene", "MORE"}, xdg.env()};
  p.ignored = {SIGHUP};
  p.signal = SIGHUP;
  p.signalWhen = started;
  p.killAfter = std::chrono::seconds(60);
  auto run = apptest::runGame(p);
  EXPECT_EQ(run.signal, 0) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("SIGHUP is ignored, as the program that started the game asked (nohup)"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("quitting on SIGHUP"), std::string::npos) << "ran its 600 frames: " << run.output;
}

TEST(QuitSignal, DuringTheStartASignalEndsTheProcessAtOnceEvenWhileASessionBusHoldsIt) {
  // A session bus that never answers keeps the start busy for its deadline: the signal lands there.
  const fs::path dir = fs::path("/tmp") / ("tessera-quit-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  platformtest::SilentBus bus(dir / "bus");
  ASSERT_FALSE(bus.address().empty());
  struct Case {
    bool window;
    int signal;
    const char* name;
  };
  for (const Case c : {Case{false, SIGTERM, "SIGTERM"}, Case{false, SIGINT, "SIGINT"}, Case{false, SIGHUP, "SIGHUP"},
                       Case{true, SIGTERM, "SIGTERM"}, Case{true, SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(std::string(c.window ? "window " : "headless ") + c.name);
    apptest::XdgTree xdg;
    apptest::GameProcess p{{"--frames", "10000000", "--scene", "MORE"}, xdg.env()};
    if (!c.window) p.args.push_back("--headless");
    else inAWindow(p);
    p.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    p.env["SDL_AUDIODRIVER"] = "dummy";
    if (c.signal != SIGHUP) p.ignored = {c.signal};  // inherited as ignored, and taken back all the same
    p.killAfter = std::chrono::seconds(60);
    p.signal = c.signal;
    p.signalWhen = [](const std::string& out) { return out.find("run seed") != std::string::npos; };
    auto run = apptest::runGame(p);
    EXPECT_EQ(run.signal, c.signal) << run.output;
    EXPECT_NE(run.output.find(std::string("tessera: ") + c.name + " during the start: quitting at once"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("started in"), std::string::npos) << run.output;
  }
  fs::remove_all(dir);
}

TEST(QuitSignal, AReplayThatWouldRunForHoursEndsOnTheSignalWithWhatWasPaintedSaved) {
  apptest::XdgTree xdg;
  const fs::path played = xdg.root() / "played";
  soak::prepareDataFolder(played, 1000);
  const auto session = soak::playSession(played, 20261225);
  ASSERT_EQ(session.failure, "");
  ASSERT_GT(session.paintedAt.size(), 20u);
  // The opening of the run up to its twentieth painted cell, then a recording that lasts a day.
  const std::uint64_t until = session.paintedAt[19].first;
  engine::Recording cut = session.recording;
  std::erase_if(cut.entries, [&](const auto& e) { return e.frame > until; });
  cut.endFrame = engine::Recording::kMaxFrames;
  const fs::path file = xdg.root() / "long.rec";
  std::ofstream(file) << cut.text();

  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "headless");
    const fs::path data = xdg.root() / (window ? "window" : "headless");
    soak::prepareDataFolder(data, 1000);
    apptest::GameProcess p{{"--replay", file.string(), "--data-dir", data.string()}, xdg.env()};
    if (!window) p.args.push_back("--headless");
    else inAWindow(p);
    p.env["SDL_AUDIODRIVER"] = "dummy";
    p.killAfter = std::chrono::seconds(90);
    p.signal = SIGTERM;
    p.signalWhen = [&](const std::string& out) { return replayedTo(out) > until; };
    auto run = apptest::runGame(p);
    EXPECT_EQ(run.signal, 0) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("quitting on SIGTERM"), std::string::npos) << run.output;
    auto saved = engine::decodePng(readBytes(data / (std::to_string(session.picture) + ".PNG")));
    ASSERT_TRUE(saved) << run.output;
    int missing = 0;
    for (const auto& [x, y] : session.paintedBy(until)) missing += saved->getPixel(x, y).a == 0;
    EXPECT_EQ(missing, 0) << "of " << session.paintedBy(until).size() << " cells painted";
  }
}

}  // namespace
