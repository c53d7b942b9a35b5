// Settings faults as the player meets them: the game binary started on a bad settings file or
// command line says what is wrong in one line, on the terminal and in the log file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/game_process.h"
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/io/web_request.h"
#include "support/local_reward_service.h"

namespace {

using apptest::GameProcess;
using apptest::runGame;
using apptest::XdgTree;

// Counts from one character past each match, so overlapping matches count too. The tests compare
// the result with 1, which also catches a message printed twice, where a plain find would pass. An
// empty fragment would match at every position, giving the text's length plus one.
int countOf(const std::string& text, const std::string& fragment) {
  int n = 0;
  for (auto p = text.find(fragment); p != std::string::npos; p = text.find(fragment, p + 1)) ++n;
  return n;
}

// A short headless run on the gallery, which needs no pictures.
GameProcess quickRun(const XdgTree& xdg, std::vector<std::string> extra = {}) {
  GameProcess p;
  p.args = {"--headless", "--frames", "1", "--scene", "GALLERY"};
  // Extra arguments go after the fixed ones, so a test can add --settings or --set in the order it
  // wants to try while the run stays headless and one frame long.
  p.args.insert(p.args.end(), extra.begin(), extra.end());
  p.env = xdg.env();
  return p;
}

TEST(SettingsFaults, EachBadLineGetsOneLineWithFileLineKeyAndWhatWasExpectedInTheLogToo) {
  struct Case {
    const char* text;
    const char* line;  // expected, after "settings.ini:"
  };
  const Case cases[] = {
      {"ads.load_delay=abc\n", "1: ads.load_delay: expected a number of seconds, 0 or more, got 'abc'"},
      {"# phone\n[device]\nplatform = windows\n", "3: device.platform: expected one of linux,android, got 'windows'"},
      {"ads.fail_loads = yes\n", "1: ads.fail_loads: expected 0 or 1, got 'yes'"},
      {"[reward]\nbackend_server = http://example.org/\n", "2: reward.backend_server: expected an https:// address"},
      {"device.country = Korea\n", "1: device.country: expected a two-letter country code"},
      {"[reward]\ntimeout_ms = 99999999\n",
       "2: reward.timeout_ms: expected a whole number from 100 to 60000, got '99999999'; using the default (3000)"},
      {"ads.laod_delay = 2\n", "1: unknown key 'ads.laod_delay'"},
      {"ads.load_delay = 2\nthis line has no equals sign\n", "2: expected 'key = value', got 'this line has no equals sign'"},
      // Bytes that are not text reach the terminal escaped, never as they are; text stays text.
      {"device.country = \xff\x1b[31mKR\n", "1: device.country: expected a two-letter country code, got '\\xFF\\x1B[31mKR'"},
      {"ads.\xc3\x28 = 1\n", "1: expected 'key = value', got 'ads.\\xC3( = 1'"},
      {"device.country = K\xc3\xb6\n", "1: device.country: expected a two-letter country code, got 'K\xc3\xb6'"},
  };
  for (const auto& c : cases) {
    XdgTree xdg;
    std::ofstream(xdg.root() / "config/tessera/settings.ini") << c.text;
    auto run = runGame(quickRun(xdg));
    EXPECT_EQ(run.exitCode, 0) << c.text << run.output;
    const std::string expected = "settings: " + (xdg.root() / "config/tessera/settings.ini").string() + ":" + c.line;
    EXPECT_EQ(countOf(run.output, expected), 1) << c.text << "\n" << run.output;
    EXPECT_EQ(run.output.find_first_of("\x1b\xff"), std::string::npos) << run.output;
    // Read before the log opened, still in it once.
    EXPECT_EQ(countOf(xdg.readLog(), expected), 1) << c.text << "\n" << xdg.readLog();
  }
}

TEST(SettingsFaults, AGarbageFileGetsOneSummaryLineAndNoneOfItIsUsed) {
  XdgTree xdg;
  std::ofstream f(xdg.root() / "config/tessera/settings.ini");
  // One good line ahead of 40 bad ones gives the "40 of 41" in the summary, and shows that a file
  // can be judged garbage even though part of it parses.
  f << "device.platform = android\n";
  for (int i = 0; i < 40; ++i) f << "lorem ipsum dolor sit amet " << i << "\n";
  // This stream has a name and lives to the end of the test, so it must be closed by hand or the
  // game could read a file still partly in the buffer.
  f.close();
  auto run = runGame(quickRun(xdg));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Counts the bare prefix, not the message, so a warning for any single line beside the summary
  // would make this fail.
  EXPECT_EQ(countOf(run.output, "settings: "), 1) << run.output;
  EXPECT_EQ(countOf(xdg.readLog(), "settings: "), 1) << xdg.readLog();
  EXPECT_NE(run.output.find("is not a settings file (40 of 41 lines are not 'key = value')"), std::string::npos);

  // The length is given because a string built from the literal alone would end at the first zero
  // byte. 28 is the 24 characters up to and including the newline, the three control bytes, and
  // the literal's own closing zero.
  auto binary = engine::parseSettingsText(std::string("device.platform=android\n\0\x01\x02", 28), "f");
  EXPECT_TRUE(binary.garbage);
  EXPECT_TRUE(binary.values.empty());
  EXPECT_EQ(binary.warnings.size(), 1u);
}

// A path named on the command line has to be usable, or the run ends with status 2 before play;
// the default path carries no such demand. The runs share one tree, so apart from the first, the
// checks look at each run's own output and not at the log.
TEST(SettingsFaults, AMissingOrFolderSettingsFileGivenByThePlayerIsAnErrorAtStart) {
  XdgTree xdg;
  const auto missing = xdg.root() / "nowhere.ini";
  auto run = runGame(quickRun(xdg, {"--settings", missing.string()}));
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("settings: the settings file " + missing.string() + " does not exist"), std::string::npos)
      << run.output;
  // The log is written even when the run stops at start, so the reason can be found without the
  // terminal.
  EXPECT_NE(xdg.readLog().find(missing.string() + " does not exist"), std::string::npos);

  // The joined spelling, --settings=PATH, is used here and the two-word one in the other runs, so
  // both are covered.
  run = runGame(quickRun(xdg, {"--settings=" + xdg.root().string()}));
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(countOf(run.output, xdg.root().string() + " is a folder, not a settings file"), 1) << run.output;
  // A device that never ends is not read to its end.
  run = runGame(quickRun(xdg, {"--settings", "/dev/zero"}));
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(countOf(run.output, "/dev/zero is larger than 1048576 bytes"), 1) << run.output;
  // /dev/null is the usual way to say "no settings": read, and nothing in it.
  run = runGame(quickRun(xdg, {"--settings", "/dev/null"}));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("settings:"), std::string::npos) << run.output;

  // The default file may be missing: no word about it.
  run = runGame(quickRun(xdg));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("settings:"), std::string::npos) << run.output;
}

TEST(SettingsFaults, TheRewardKeyIsRefusedOnTheCommandLineAndNeverEchoed) {
  XdgTree xdg;
  const std::string secret = "0123456789abcdef";
  // Both spellings of --set must be refused: a check on only one of them would let the key through
  // in the other.
  for (auto args : {std::vector<std::string>{"--set", "reward.key=" + secret},
                    std::vector<std::string>{"--set=reward.key=" + secret}}) {
    auto run = runGame(quickRun(xdg, args));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("reward.key is not taken from the command line"), std::string::npos) << run.output;
    // The refusal has to tell the player where the key may go instead: the environment variable,
    // or the settings file this run would read, by its full path.
    EXPECT_NE(run.output.find("TESSERA_RB_KEY"), std::string::npos);
    EXPECT_NE(run.output.find((xdg.root() / "config/tessera/settings.ini").string()), std::string::npos);
    EXPECT_EQ(run.output.find(secret), std::string::npos);
  }
  // With --settings, before or after the --set, the message names that file.
  const auto named = xdg.root() / "mine.ini";
  std::ofstream(named) << "ads.load_delay = 2\n";
  // In the second order the --set comes before the file is named, so the message can be right only
  // if the whole command line is taken into account before the refusal is worded.
  for (auto args : {std::vector<std::string>{"--settings", named.string(), "--set", "reward.key=" + secret},
                    std::vector<std::string>{"--set", "reward.key=" + secret, "--settings=" + named.string()}}) {
    auto run = runGame(quickRun(xdg, args));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("put it in the settings file (" + named.string() + ", chmod 600)"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("config/tessera/settings.ini"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(secret), std::string::npos);
  }
}

TEST(SettingsFaults, ASettingsFileWithTheRewardKeyWarnsWhenOtherUsersCanReadIt) {
  XdgTree xdg;
  const auto file = xdg.root() / "config/tessera/settings.ini";
  const std::string secret = "0123456789abcdef";
  std::ofstream(file) << "[reward]\nkey = " << secret << "\n";
  // 0640 is the telling case: only the group can read the file, not everyone, and that still
  // counts as other users. The content stays the same, so the mode alone decides whether the
  // warning appears.
  for (mode_t mode : {0644, 0640, 0600}) {
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    auto run = runGame(quickRun(xdg));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const bool warned = run.output.find(file.string() + " holds reward.key and other users can read it; make it "
                                        "private: chmod 600") != std::string::npos;
    EXPECT_EQ(warned, mode != 0600) << std::oct << mode << "\n" << run.output;
    EXPECT_EQ(run.output.find(secret), std::string::npos);
  }
  // A file that does not hold the key is nobody's secret.
  std::ofstream(file) << "ads.load_delay = 2\n";
  // Rewriting an existing file keeps its mode, which the loop left at 0600. Without opening it up
  // again the warning would be absent because of the mode, and the check would prove nothing about
  // the content.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  EXPECT_EQ(runGame(quickRun(xdg)).output.find("other users can read it"), std::string::npos);
}

TEST(SettingsFaults, BadValuesAreNotAppliedWhileGoodOnesAndUnknownKeysAre) {
  engine::Settings::clear();
  auto p = engine::parseSettingsText(
      "ads.load_delay = -1\nads.fail_loads=1\n[device]\nplatform=android\ncountry = jp\nfuture_key = x\n"
      "[bad section!]\nplatform = android\n[reward]\nkey = secretvalue\ncsn = 12x\n",
      "s.ini");
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"ads.fail_loads", "1"}, {"device.platform", "android"}, {"device.country", "jp"},
      {"device.future_key", "x"}, {"reward.key", "secretvalue"}};
  EXPECT_EQ(p.values, accepted);
  EXPECT_TRUE(p.hasSecret);
  ASSERT_EQ(p.warnings.size(), 4u);
  EXPECT_EQ(p.warnings[0], "settings: s.ini:1: ads.load_delay: expected a number of seconds, 0 or more, got '-1'; using "
                           "the default (1)");
  EXPECT_EQ(p.warnings[1], "settings: s.ini:6: unknown key 'device.future_key' (not one this version reads; see " +
                               engine::Settings::referenceFile().string() + ")");
  EXPECT_EQ(p.warnings[2], "settings: s.ini:7: section 'bad section!' is not a name; its keys are ignored");
  EXPECT_EQ(p.warnings[3], "settings: s.ini:11: reward.csn: expected a whole number, got '12x'; using the default (1)");

  engine::LogCapture log;
  std::string error;
  EXPECT_TRUE(engine::Settings::setFromAssignment("ads.load_delay=abc", &error));
  EXPECT_FALSE(engine::Settings::find("ads.load_delay"));
  EXPECT_TRUE(log.contains("settings: --set: ads.load_delay: expected a number of seconds, 0 or more, got 'abc'"));
  EXPECT_TRUE(engine::Settings::setFromAssignment("device.platform = android", &error));
  EXPECT_EQ(engine::Settings::get("device.platform"), "android");
  // A number outside its key's range is refused like any other bad value, never clamped in silence.
  for (const char* v : {"-5", "99", "60001", "99999999999999999999"}) {
    EXPECT_TRUE(engine::Settings::setFromAssignment(std::string("reward.timeout_ms=") + v, &error));
    EXPECT_TRUE(log.contains(std::string("settings: --set: reward.timeout_ms: expected a whole number from 100 to 60000, got '") +
                             v + "'; using the default (3000)"))
        << v;
    EXPECT_FALSE(engine::Settings::find("reward.timeout_ms")) << v;
  }
  EXPECT_TRUE(engine::Settings::setFromAssignment("reward.timeout_ms=60000", &error));
  EXPECT_EQ(engine::Settings::get("reward.timeout_ms"), "60000");
  EXPECT_FALSE(engine::Settings::setFromAssignment("reward.key=abc", &error));
  EXPECT_FALSE(engine::Settings::find("reward.key"));
  engine::Settings::clear();
}

TEST(SettingsFaults, ARefusedRewardAddressTurnsTheClientOffInsteadOfFallingBackAndAnEarlierOneIsNamed) {
  struct Case {
    const char* value;
    bool accepted;
    const char* why = "";  // what the line says is wrong
  };
  const Case cases[] = {
      {"https://rewards.example/", true},
      {"HTTPS://rewards.example/", true},
      {"HttpS://[::1]:8443/", true},
      {"https://rewards.example:443", true},
      {"http://rewards.example/", false, "does not start with https://"},
      {"HTTP://rewards.example/", false, "does not start with https://"},
      {"ftp://rewards.example/", false, "does not start with https://"},
      {"https:///path", false, "no host"},
      {"https://:443/", false, "no host"},
      {"https://rewards .example/", false, "space"},
      {"https://rewards.example/a\tb", false, "control character"},
      {"rewards.example", false, "does not start with https://"},
      // Read by libcurl as a user and password in front of the host "evil".
      {"https://127.0.0.1:47443\\@evil/", false, "backslash"},
      {"https://u@rewards.example:443", false, "user or password"},
      {"https://user:pw@127.0.0.1:47443/", false, "user or password"},
      {"https://127.0.0.1:99999/", false, "port is not a number from 1 to 65535"},
      {"https://127.0.0.1:0/", false, "port is not a number from 1 to 65535"},
      {"https://0x7f.1/", false, "host '0x7f.1' is read as '127.0.0.1'"},
      {"https://rewards.example/?next=https://evil/", false, "query or fragment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    engine::Settings::clear();
    auto p = engine::parseSettingsText(std::string("reward.backend_server = ") + c.value + "\n", "s.ini");
    if (c.accepted) {
      EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
      EXPECT_TRUE(p.refused.empty());
      continue;
    }
    ASSERT_EQ(p.warnings.size(), 1u);
    EXPECT_NE(p.warnings[0].find("s.ini:1: reward.backend_server: expected an https:// address with a host, a port "
                                 "from 1 to 65535 if any, and a path (it"),
              std::string::npos)
        << p.warnings[0];
    EXPECT_NE(p.warnings[0].find(c.why), std::string::npos) << p.warnings[0];
    // A password in the address stays out of the log.
    EXPECT_EQ(p.warnings[0].find(":pw@"), std::string::npos) << p.warnings[0];
    // Never the built-in address: the client is off.
    EXPECT_NE(p.warnings[0].find("; the reward client stays off"), std::string::npos) << p.warnings[0];
    EXPECT_EQ(p.warnings[0].find("default"), std::string::npos) << p.warnings[0];
    EXPECT_EQ(p.refused, std::vector<std::string>{"reward.backend_server"});
  }

  // A valid address before the refused one is not used either: the last value given is the one
  // meant. The line names it.
  engine::Settings::clear();
  auto p = engine::parseSettingsText("reward.log_server = https://logs.example/\nreward.log_server = http://x/\n", "s.ini");
  ASSERT_EQ(p.warnings.size(), 1u);
  EXPECT_NE(p.warnings[0].find("; the reward client stays off (the earlier 'https://logs.example/' is not used)"),
            std::string::npos)
      << p.warnings[0];
  EXPECT_EQ(p.refused, std::vector<std::string>{"reward.log_server"});
  EXPECT_TRUE(p.values.empty());
  // A good value after the refused one wins again.
  p = engine::parseSettingsText("reward.log_server = http://x/\nreward.log_server = https://logs.example/\n", "s.ini");
  EXPECT_TRUE(p.refused.empty());
  EXPECT_EQ(p.values.size(), 1u);
  // A file read after the good value was set.
  const auto file = std::filesystem::temp_directory_path() / ("tessera-refused-" + std::to_string(::getpid()) + ".ini");
  std::ofstream(file) << "reward.log_server = https:///\n";
  engine::Settings::set("reward.log_server", "https://logs.example/");
  ASSERT_TRUE(engine::Settings::loadFile(file));
  std::filesystem::remove(file);
  EXPECT_TRUE(engine::Settings::refused("reward.log_server"));
  EXPECT_FALSE(engine::Settings::find("reward.log_server"));
  // And on the command line, after the file.
  engine::LogCapture log;
  engine::Settings::clear();
  engine::Settings::set("reward.log_server", "https://logs.example/");
  EXPECT_TRUE(engine::Settings::setFromAssignment("reward.log_server=http://x/"));
  EXPECT_TRUE(log.contains("settings: --set: reward.log_server: expected an https:// address with a host, a port from 1 "
                           "to 65535 if any, and a path (it does not start with https://), got 'http://x/'; the reward "
                           "client stays off (the earlier 'https://logs.example/' is not used)"));
  EXPECT_FALSE(engine::Settings::find("reward.log_server"));
  EXPECT_TRUE(engine::Settings::refused("reward.log_server"));
  // Keys without a refusal of their own keep the value given before.
  engine::Settings::set("ads.load_delay", "2");
  EXPECT_TRUE(engine::Settings::setFromAssignment("ads.load_delay=-1"));
  EXPECT_TRUE(log.contains("ads.load_delay: expected a number of seconds, 0 or more, got '-1'; keeping '2'"));
  EXPECT_EQ(engine::Settings::get("ads.load_delay"), "2");
  EXPECT_TRUE(engine::Settings::setFromAssignment("reward.frontend_server=https://bad host/"));
  EXPECT_TRUE(engine::Settings::refused("reward.frontend_server"));
  EXPECT_TRUE(log.contains("reward.frontend_server: expected an https:// address with a host, a port from 1 to 65535 "
                           "if any, and a path (it has a space or a control character), got 'https://bad host/'; the "
                           "reward client stays off"));
  // On the command line too, a password in the address is not repeated.
  EXPECT_TRUE(engine::Settings::setFromAssignment("reward.frontend_server=https://user:pw@rewards.example/"));
  EXPECT_TRUE(log.contains("(it names a user or password before its host), got 'https://(hidden)@rewards.example/'"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(":pw@"), std::string::npos) << line;
  // A valid value given later wins.
  EXPECT_TRUE(engine::Settings::setFromAssignment("reward.frontend_server=https://good.example/"));
  EXPECT_FALSE(engine::Settings::refused("reward.frontend_server"));
  engine::Settings::clear();
}

// The game as the player runs it, against the local reward service: a refused address given
// after a good one, from the file or the command line, sends nothing anywhere.
TEST(SettingsFaults, ARefusedRewardAddressAfterAGoodOneSendsNothingToTheService) {
  const std::string key = testsupport::randomServiceKey();
  auto service = testsupport::LocalRewardService::start(key);
  ASSERT_TRUE(service);
  const std::string good = service->url();
  const std::string plain = "http://127.0.0.1:" + std::to_string(service->port()) + "/";
  const auto stats = [&] {
    auto r = engine::WebRequest::post(service->url("stats"), "", service->trusting());
    testsupport::awaitRequest(*r);
    return nlohmann::json::parse(r->text(), nullptr, false);
  };
  struct Case {
    const char* what;
    std::string fileLines;
    std::vector<std::string> args;
    bool sends;
  };
  const Case cases[] = {
      {"the good address alone", "backend_server = " + good + "\n", {}, true},
      {"two --set", "", {"--set", "reward.backend_server=" + good, "--set", "reward.backend_server=" + plain}, false},
      {"file, then --set", "backend_server = " + good + "\n", {"--set", "reward.backend_server=" + plain}, false},
      {"two lines of the file", "backend_server = " + good + "\nbackend_server = " + plain + "\n", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = stats();
    XdgTree xdg;
    const auto file = xdg.root() / "config/tessera/settings.ini";
    std::ofstream(file) << "[device]\nplatform = android\ncountry = KR\n[reward]\nkey = " << key << "\nca_file = "
                        << service->caFile() << "\nlog_server = " << good << "\nfrontend_server = " << good << "\n"
                        << c.fileLines;
    ::chmod(file.c_str(), 0600);
    GameProcess p;
    p.args = {"--headless", "--frames", "240", "--scene", "MAIN"};
    p.args.insert(p.args.end(), c.args.begin(), c.args.end());
    p.env = xdg.env();
    auto run = runGame(p);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = xdg.readLog();
    EXPECT_EQ(log.find("sendStr = ") != std::string::npos, c.sends) << log;
    const auto after = stats();
    if (c.sends) {
      EXPECT_GT(after.value("lookups", -1), before.value("lookups", -1)) << log;
    } else {
      EXPECT_EQ(after.value("lookups", -1), before.value("lookups", -1)) << log;
      EXPECT_EQ(after.value("dailyLogins", -1), before.value("dailyLogins", -1)) << log;
      EXPECT_EQ(countOf(run.output, "reward.backend_server: expected an https:// address"), 1) << run.output;
      EXPECT_NE(run.output.find("the reward client stays off (the earlier '" + good + "' is not used)"), std::string::npos)
          << run.output;
      EXPECT_EQ(run.output.find("keeping"), std::string::npos) << run.output;
    }
  }
}

}  // namespace
