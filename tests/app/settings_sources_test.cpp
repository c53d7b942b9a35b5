// Where the game binary takes its settings from: the system-wide files of the XDG config folders,
// below the user's file (or the one named with --settings in its place), below --set; and a
// default path that holds something other than a regular file is refused at once, not waited on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app/game_process.h"

namespace {

namespace fs = std::filesystem;
using apptest::GameProcess;
using apptest::XdgTree;

bool onceIn(const std::string& text, const std::string& fragment) {
  const auto at = text.find(fragment);
  return at != std::string::npos && at == text.rfind(fragment);
}

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

GameProcess quickRun(const XdgTree& xdg, std::vector<std::string> extra = {}) {
  GameProcess p;
  p.args = {"--headless", "--frames", "1", "--scene", "GALLERY"};
  p.args.insert(p.args.end(), extra.begin(), extra.end());
  p.env = xdg.env();
  // A FIFO read without a writer waits for ever: any run that ends well inside this did not wait.
  p.killAfter = std::chrono::seconds(30);
  return p;
}

TEST(SettingsSources, ADefaultSettingsPathThatIsNoRegularFileIsRefusedWithALineAndTheGameRuns) {
  struct Case {
    const char* name;
    bool system;  // the system-wide file, else the user's
    bool fifo;    // else a device
    const char* kind;
  };
  for (const Case c : {Case{"user's FIFO", false, true, "a named pipe (FIFO)"},
                       Case{"user's device", false, false, "a device"},
                       Case{"system-wide FIFO", true, true, "a named pipe (FIFO)"}}) {
    SCOPED_TRACE(c.name);
    XdgTree xdg;
    const fs::path file = (c.system ? xdg.systemConfig() : xdg.root() / "config") / "tessera" / "settings.ini";
    fs::create_directories(file.parent_path());
    if (c.fifo) ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    else fs::create_symlink("/dev/zero", file);
    auto run = apptest::runGame(quickRun(xdg));
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string line = "settings: " + file.string() + " is " + c.kind + ", not a regular file; no settings read from it";
    EXPECT_TRUE(onceIn(run.output, line)) << run.output;
    EXPECT_TRUE(onceIn(xdg.readLog(), line)) << xdg.readLog();
  }
}

TEST(SettingsSources, AFifoNamedWithSettingsIsStillRead) {
  XdgTree xdg;
  const fs::path fifo = xdg.root() / "piped.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // What <(echo ...) does: a writer that opens the pipe, writes and closes.
  std::thread writer([&] {
    // A reader that closes at once must not end the test process with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string text = "piped.only_key = 1\n";
    [[maybe_unused]] auto n = ::write(fd, text.data(), text.size());
    ::close(fd);
  });
  auto run = apptest::runGame(quickRun(xdg, {"--settings", fifo.string()}));
  // A writer still waiting (the game never opened the pipe) is let go.
  if (const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); fd >= 0) {
    writer.join();
    ::close(fd);
  } else {
    writer.join();
  }
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(fifo.string() + ":1: unknown key 'piped.only_key'"), std::string::npos) << run.output;
}

TEST(SettingsSources, SystemWideFilesLieBelowTheUsersFileTheNamedOneAndSetAndTheFirstFolderListedWins) {
  XdgTree xdg;
  const fs::path first = xdg.root() / "distro", second = xdg.root() / "vendor";
  for (const auto& d : {first, second}) fs::create_directories(d / "tessera");
  // XDG_CONFIG_DIRS lists the most important first; a relative entry is ignored.
  std::ofstream(second / "tessera/settings.ini") << "device.country = KR\ndevice.platform = android\n"
                                                    "ads.load_delay = 3\nads.fail_loads = 1\n";
  std::ofstream(first / "tessera/settings.ini") << "[device]\ncountry = JP\n[ads]\nload_delay = 4\n";
  std::ofstream(xdg.root() / "config/tessera/settings.ini") << "ads.load_delay = 5\n";
  std::ofstream(xdg.root() / "named.ini") << "ads.load_delay = 6\n";
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::vector<std::string> want;  // the "set" lines of the recording
  };
  const Case cases[] = {
      {"user's file", {"--set", "ads.fail_loads=0"},
       {"set ads.fail_loads=0", "set ads.load_delay=5", "set device.country=JP", "set device.platform=android"}},
      {"named file", {"--settings", (xdg.root() / "named.ini").string()},
       {"set ads.fail_loads=1", "set ads.load_delay=6", "set device.country=JP", "set device.platform=android"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path rec = xdg.root() / "run.rec";
    fs::remove(rec);
    auto p = quickRun(xdg, c.extra);
    p.args.insert(p.args.end(), {"--record", rec.string()});
    p.env["XDG_CONFIG_DIRS"] = first.string() + ":relative:" + second.string() + "/";
    auto run = apptest::runGame(p);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string recorded = readText(rec);
    for (const auto& line : c.want) EXPECT_NE(recorded.find("\n" + line + "\n"), std::string::npos) << line << "\n" << recorded;
  }
}

}  // namespace
