/*
 * Starts the game as a child process with chosen arguments and environment, gathers its stdout and
 * stderr in one string and reports how it ended. XdgTree supplies a temporary folder tree; passing
 * its env() to runGame keeps the child's settings, data and logs inside it.
 */
#include "app/game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace apptest {

std::filesystem::path gameBinary() {
  // The tests run from <build>/tests/tessera_tests; the game is <build>/tessera.
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tessera";
}

// If the pipe or the fork fails, the result comes back with its default values. The argument and
// environment arrays are built before the fork, leaving the child little more than system calls
// before exec.
GameRun runGame(const GameProcess& p) {
  GameRun r;
  int pipeFds[2];
  // Close-on-exec shuts the child's original pipe ends; the copies dup2 makes on 1 and 2 lack the
  // flag and stay open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return r;
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    const std::string name = kv.substr(0, kv.find('='));
    // Overridden names are left out here so that none appears twice. A name in both unset and env
    // ends up set.
    if (!p.env.count(name) && std::find(p.unset.begin(), p.unset.end(), name) == p.unset.end()) envText.push_back(kv);
  }
  for (const auto& [k, v] : p.env) envText.push_back(k + "=" + v);
  const std::string program = gameBinary().string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : p.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers reach into envText, so nothing may be added to it from here on.
  for (auto& kv : envText) envp.push_back(kv.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    for (const int sig : p.ignored) ::signal(sig, SIG_IGN);  // kept across exec
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return r;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto limit = p.killAfter.value_or(std::chrono::milliseconds(120000));
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  bool killed = false, signalled = false;
  int status = 0;
  // Draining on each round keeps a talkative child from blocking on a full pipe. The child is
  // checked for exit before any signal is sent, so no signal goes to a pid already reaped.
  for (;;) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(n));
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    // The predicate sees all output so far, about once a millisecond, until it first returns true;
    // the signal is sent once.
    if (p.signalWhen && !signalled && p.signalWhen(r.output)) {
      ::kill(pid, p.signal);
      signalled = true;
    }
    if (!killed && std::chrono::steady_clock::now() - start >= limit) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    ::usleep(1000);
  }
  // Picks up what the child wrote between the last read and its exit.
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

XdgTree::XdgTree() {
  static std::atomic<int> counter{0};
  // The process id separates concurrent test runs and the counter separates trees within one run;
  // remove_all clears leftovers from an earlier process with the same id.
  root_ = std::filesystem::temp_directory_path() /
          ("tessera-xdg-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(root_);
  for (const char* d : {"config/tessera", "data", "state", "etc-xdg"}) std::filesystem::create_directories(root_ / d);
}

XdgTree::~XdgTree() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::map<std::string, std::string> XdgTree::env() const {
  return {{"XDG_CONFIG_HOME", (root_ / "config").string()},
          {"XDG_DATA_HOME", (root_ / "data").string()},
          {"XDG_STATE_HOME", (root_ / "state").string()},
          {"XDG_CONFIG_DIRS", systemConfig().string()},
          {"HOME", root_.string()}};
}

// A log that does not exist reads as an empty string.
std::string XdgTree::readLog() const {
  std::ifstream in(logFile());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace apptest
