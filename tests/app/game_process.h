#pragma once
// Runs the tessera binary of this build as a child process with its own environment (a private
// XDG tree, so no test reads or writes the user's folders), collecting stdout and stderr together.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

// The game binary next to the tests' build folder.
std::filesystem::path gameBinary();

struct GameRun {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string output;  // stdout and stderr
};

struct GameProcess {
  std::vector<std::string> args = {};                    // after the program name
  std::map<std::string, std::string> env = {};           // added to (or replacing) the environment
  std::vector<std::string> unset = {};                   // removed from the environment
  std::vector<int> ignored = {};  // signals the game inherits as ignored (as `tessera &` in a script, or nohup)
  std::optional<std::chrono::milliseconds> killAfter = {};  // SIGKILL it then, if it still runs
  // Sends `signal` once, as soon as signalWhen (asked with the output so far) says so.
  std::function<bool(const std::string& output)> signalWhen = {};
  int signal = 0;
};

// Runs the game to its end (or to killAfter). Times out (SIGKILL) after 120 s in any case.
GameRun runGame(const GameProcess& p);

// A private folder with XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME inside, and
// XDG_CONFIG_DIRS naming an empty folder of it, so no system-wide settings are read; removed at the end.
class XdgTree {
 public:
  XdgTree();
  ~XdgTree();
  XdgTree(const XdgTree&) = delete;
  XdgTree& operator=(const XdgTree&) = delete;
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path systemConfig() const { return root_ / "etc-xdg"; }  // XDG_CONFIG_DIRS
  std::filesystem::path logFile() const { return root_ / "state" / "tessera" / "tessera.log"; }
  std::map<std::string, std::string> env() const;
  std::string readLog() const;

 private:
  std::filesystem::path root_;
};

}  // namespace apptest
