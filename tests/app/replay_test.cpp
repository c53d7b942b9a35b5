// Recorded input: a run recorded through the input queue replays in the game binary (headless and
// in a window) to the same result, the recording keeps the seed and settings that steer the run (never a secret), and a bad
// recording is refused with the line and what was expected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/game_process.h"
#include "engine/io/input_record.h"
#include "engine/io/kv_store.h"
#include "soak/played_session.h"

namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Real play recorded once per test: a small picture painted with bombs, finished, and home.
class RecordedPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    soak::prepareDataFolder(played_, 1000);
    session_ = soak::playSession(played_, 20261224);
    ASSERT_EQ(session_.failure, "");
    ASSERT_GT(session_.completedFrame, 0u);
    ASSERT_FALSE(session_.purchases.empty());
  }

  // Replays `recording` on a fresh data folder `name` (headless or in a window) and returns it.
  fs::path replay(const engine::Recording& recording, const std::string& name, bool window) {
    const fs::path data = xdg_.root() / name, file = xdg_.root() / (name + ".rec");
    soak::prepareDataFolder(data, 1000);
    std::ofstream(file) << recording.text();
    apptest::GameProcess p{{"--replay", file.string(), "--data-dir", data.string()}, xdg_.env()};
    if (!window) {
      p.args.push_back("--headless");
    } else {
      p.env["SDL_VIDEODRIVER"] = "offscreen";
      p.env["SDL_AUDIODRIVER"] = "dummy";
      // Under the sanitizers: the display libraries SDL loads for a window leak at exit from modules
      // already unloaded (no stack to suppress by); leaks are checked on the headless runs.
      const char* asan = std::getenv("ASAN_OPTIONS");
      p.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    }
    auto run = apptest::runGame(p);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(data / picture())) << run.output;
    return data;
  }

  std::string picture() const { return std::to_string(session_.picture) + ".PNG"; }

  // Frame for frame: the same painting, gold and cleared marks in both folders.
  void expectSameProgress(const fs::path& a, const fs::path& b) {
    auto sa = engine::KeyValueStore::open(a / "prefs.sqlite3");
    auto sb = engine::KeyValueStore::open(b / "prefs.sqlite3");
    EXPECT_EQ(sb->getString("clears"), sa->getString("clears"));
    EXPECT_TRUE(readBytes(b / picture()) == readBytes(a / picture()));
    EXPECT_EQ(sb->getInt("gold"), sa->getInt("gold"));
  }

  apptest::XdgTree xdg_;
  fs::path played_ = xdg_.root() / "played";
  soak::PlayedSession session_;
};

TEST_F(RecordedPlay, ReplaysHeadlessToTheSamePaintingGoldAndClears) {
  expectSameProgress(played_, replay(session_.recording, "replayed", false));
}

// A window paces its frames as a player sees them, so it replays the opening of the run only
// (the title, the picture opened, four seconds of painting and a rest) and must end where a
// headless replay does.
TEST_F(RecordedPlay, ReplaysInAWindowAsHeadless) {
  engine::Recording opening = session_.recording;
  const std::uint64_t lastInput = session_.paintedAt.front().first + 240;
  std::erase_if(opening.entries, [&](const auto& e) { return e.frame > lastInput; });
  opening.endFrame = lastInput + 150;  // past the autosave, which both runs then have made
  const fs::path headless = replay(opening, "headless", false);
  const fs::path window = replay(opening, "window", true);
  expectSameProgress(headless, window);
}

TEST(Replay, TheRecordingKeepsSeedAndSettingsButNoSecretAndTheSeedSteersTheShuffle) {
  apptest::XdgTree xdg;
  std::ofstream(xdg.root() / "config/tessera/settings.ini") << "[reward]\nkey = 0123456789abcdef\n";
  fs::permissions(xdg.root() / "config/tessera/settings.ini", fs::perms::owner_read | fs::perms::owner_write);
  auto shot = [&](std::vector<std::string> extra, const std::string& name) {
    std::vector<std::string> args = {"--headless", "--scene", "MORE", "--screenshot", (xdg.root() / name).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto run = apptest::runGame({args, xdg.env()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return readBytes(xdg.root() / name);
  };
  const fs::path rec = xdg.root() / "more.rec";
  const std::string recorded =
      shot({"--frames=90", "--seed=7", "--record", rec.string(), "--set", "device.country=KR"}, "a.png");
  const std::string text = readBytes(rec);
  EXPECT_NE(text.find("tessera-input 1\nseed 7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nscene MORE\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nset device.country=KR\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nend 90\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos) << text;
  EXPECT_EQ(text.find("reward.key"), std::string::npos) << text;

  // The replay brings the seed, the scene, the length and the settings back.
  auto run = apptest::runGame({{"--headless", "--replay", rec.string(), "--screenshot", (xdg.root() / "b.png").string()},
                               xdg.env()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(readBytes(xdg.root() / "b.png") == recorded);
  // Another seed, another order.
  EXPECT_FALSE(shot({"--frames=90", "--seed=8", "--set", "device.country=KR"}, "c.png") == recorded);
}

// A run recorded on a wide screen replays laid out as it was recorded: the title's columns, its
// controls and the list's place all hang on the screen's width.
TEST(Replay, AWideRecordingReplaysAtItsOwnWidth) {
  apptest::XdgTree xdg;
  const fs::path rec = xdg.root() / "wide.rec";
  auto run = apptest::runGame({{"--headless", "--scene", "MAIN", "--render-size", "1920x1080", "--frames=90", "--record",
                                rec.string(), "--screenshot", (xdg.root() / "recorded.png").string()},
                               xdg.env()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string text = readBytes(rec);
  EXPECT_NE(text.find("\nscreen 2276\n"), std::string::npos) << text;
  run = apptest::runGame({{"--headless", "--replay", rec.string(), "--render-size", "1920x1080", "--screenshot",
                           (xdg.root() / "replayed.png").string()},
                          xdg.env()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(readBytes(xdg.root() / "replayed.png") == readBytes(xdg.root() / "recorded.png"))
      << "the replay's title differs from the recorded one";
}

TEST(Replay, ABadRecordingIsRefusedWithItsLineAndWhatWasExpected) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "an empty file, not a recording"},
      {"hello\n", "line 1: expected 'tessera-input 1' (a recording)"},
      {"tessera-input 1\nseed x\n", "line 2: expected seed N"},
      {"tessera-input 1\n0 key back\n", "line 2: expected a frame number, 1 or more"},
      {"tessera-input 1\n5 key back\n4 key home\n", "line 3: expected frames in order"},
      {"tessera-input 1\n5 key f1\n", "line 2: expected key KEY [shift] (back, home, 0-9, space, plus, minus, left, right, up, down, tab, return, pageup, pagedown, b, e, m, p, s, erase)"},
      {"tessera-input 1\n5 text %2\n", "line 2: expected text CHARACTERS (%XX for a space, % or control byte)"},
      {"tessera-input 1\n5 text a b\n", "line 2: expected text CHARACTERS (%XX for a space, % or control byte)"},
      {"tessera-input 1\n5 text %4\n", "line 2: expected text CHARACTERS (%XX for a space, % or control byte)"},
      {"tessera-input 1\n5 text %zz\n", "line 2: expected text CHARACTERS (%XX for a space, % or control byte)"},
      {"tessera-input 1\n5 down 0 1\n", "line 2: expected down ID X Y"},
      {"tessera-input 1\n5 wheel 1 nan 3\n", "line 2: expected wheel STEPS X Y"},
      {"tessera-input 1\n5 jump 1\n", "line 2: expected an event: down, move, up, fdown, fmove, fup, wheel, key, press, release, pan, controllers, pause or focus"},
      {"tessera-input 1\n9 pause 2\n", "line 2: expected pause 0|1"},
      {"tessera-input 1\n9 key 3\nend 5\n", "the end line comes before the last event's frame"},
      {"tessera-input 1\nend 5\n6 key 3\n", "line 3: expected nothing after the end line"},
      {"tessera-input 1\nend 9999999999\n", "line 2: expected a frame of at most 5184000 (a day at 60 frames a second)"},
      {"tessera-input 1\n5184001 key 3\n", "line 2: expected a frame of at most 5184000 (a day at 60 frames a second)"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(engine::Recording::parse(text, error)) << text;
    EXPECT_EQ(error, expected) << text;
  }
  // Too long is said as too long, whether the bytes are written out or escaped; the limit itself reads.
  for (const auto& [word, bytes] : {std::pair{std::string(5000, 'a'), 5000}, std::pair{std::string(300, 'b') + "%20", 301}}) {
    std::string error;
    EXPECT_FALSE(engine::Recording::parse("tessera-input 1\n5 text " + word + "\n", error));
    EXPECT_EQ(error, "line 2: expected text of at most 256 bytes, not " + std::to_string(bytes));
  }
  std::string longestError;
  auto longest = engine::Recording::parse("tessera-input 1\n5 text " + std::string(254, 'c') + "%25\n", longestError);
  ASSERT_TRUE(longest) << longestError;
  EXPECT_EQ(longest->entries.at(0).event.text, std::string(254, 'c') + "%");
  // Through the game: exit status 2 and the file named.
  apptest::XdgTree xdg;
  std::ofstream(xdg.root() / "bad.rec") << "tessera-input 1\n5 jump 1\n";
  auto run = apptest::runGame({{"--headless", "--replay", (xdg.root() / "bad.rec").string()}, xdg.env()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("replay: " + (xdg.root() / "bad.rec").string() + ": line 2: expected an event"),
            std::string::npos)
      << run.output;

  // Every kind of entry reads back as it was written.
  engine::Recording r;
  r.seed = 99;
  r.scene = "LEVEL";
  r.settings = {{"ads.load_delay", "2.5"}};
  using K = engine::Recording::Entry::Kind;
  using T = engine::InputEvent::Type;
  r.entries = {{3, K::Input, {T::PointerDown, 1, {1.25f, 1279.5f}}},  {3, K::Input, {T::PointerMove, 0, {0.1f, 2}}},
               {4, K::Input, {T::PointerUp, 0, {3, 4}}},             {5, K::Input, {T::FingerDown, 7, {5, 6}}},
               {5, K::Input, {T::FingerMove, 7, {5.5f, 6}}},         {6, K::Input, {T::FingerUp, 7, {5.5f, 6}}},
               {7, K::Input, {T::Wheel, 0, {10, 20}, -1.5f}},        {8, K::Input, {T::KeyDown, 0, {}, 0, engine::Key::Digit0}},
               {8, K::Input, {T::KeyDown, 0, {}, 0, engine::Key::Home}}, {9, K::Pause, {}, true},
               {9, K::Focus, {}, false},
               // Keys held and let go, with Shift; the pan stick; a controller coming.
               {10, K::Input, {T::KeyDown, 0, {}, 0, engine::Key::Return, false, true}},
               {10, K::Input, {T::KeyDown, 0, {}, 0, engine::Key::Tab, true}},
               {11, K::Input, {T::KeyUp, 0, {}, 0, engine::Key::Return}},
               {11, K::Input, {T::Pan, 0, {0.5f, -1}}},
               {11, K::Input, {T::Controllers, 1, {}}},
               {11, K::Input, {T::KeyDown, 0, {}, 0, engine::Key::S}},
               // Typed text with spaces, a percent sign and Korean; Backspace in a field.
               {12, K::Input, {T::Text, 0, {}}},
               {12, K::Input, {T::KeyDown, 0, {}, 0, engine::Key::Erase}}};
  r.entries[17].event.text = "red 50% \xea\xb3\xb0#1";
  r.endFrame = 12;
  std::string error;
  auto back = engine::Recording::parse(r.text(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->text(), r.text());
  ASSERT_EQ(back->entries.size(), r.entries.size());
  EXPECT_EQ(back->entries[0].event.position.x, 1.25f);
  EXPECT_EQ(back->entries[6].event.wheel, -1.5f);
  EXPECT_EQ(back->entries[7].event.key, engine::Key::Digit0);
  EXPECT_TRUE(back->entries[11].event.held);
  EXPECT_TRUE(back->entries[12].event.shift);
  EXPECT_EQ(back->entries[13].event.type, T::KeyUp);
  EXPECT_EQ(back->entries[14].event.position.y, -1);
  EXPECT_EQ(back->entries[15].event.id, 1);
  EXPECT_EQ(back->entries[16].event.key, engine::Key::S);
  EXPECT_EQ(back->entries[17].event.text, "red 50% \xea\xb3\xb0#1");
  EXPECT_EQ(back->entries[18].event.key, engine::Key::Erase);
}

}  // namespace
