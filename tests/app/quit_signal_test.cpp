// SIGTERM and SIGINT end every run of the game binary through its normal quit: headless or in a
// window, replaying or not, even once SDL has started a subsystem of its own (sound), whose signal
// handlers only a window's event loop would ever read. What the player painted is saved.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "app/game_process.h"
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

TEST(QuitSignal, ARunThatIsNotReplayingEndsThroughTheNormalQuitOnEitherSignal) {
  struct Case {
    bool window;
    int signal;
    const char* name;
  };
  for (const Case c : {Case{false, SIGTERM, "SIGTERM"}, Case{false, SIGINT, "SIGINT"}, Case{true, SIGTERM, "SIGTERM"},
                       Case{true, SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(std::string(c.window ? "window " : "headless ") + c.name);
    apptest::XdgTree xdg;
    apptest::GameProcess p{{"--frames", "10000000", "--scene", "MORE"}, xdg.env()};
    if (!c.window) p.args.push_back("--headless");
    else inAWindow(p);
    // Sound on, as on a desktop: SDL's audio brings its event loop, and with it SDL's own handlers.
    p.env["SDL_AUDIODRIVER"] = "dummy";
    p.killAfter = std::chrono::seconds(60);
    p.signal = c.signal;
    p.signalWhen = [](const std::string& out) { return out.find("run seed") != std::string::npos; };
    auto run = apptest::runGame(p);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("quitting on ") + c.name), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("tessera quitting"), std::string::npos) << run.output;
  }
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
