/*
 * Runs a program to its end with a chosen folder and environment, sending stdout and stderr to
 * files in scratch that are read back after it exits. Files rather than pipes mean that large
 * output on either stream cannot block the child.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace testsupport {
namespace {
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

ProgramRun runIn(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                 const std::map<std::string, std::optional<std::string>>& env, const std::filesystem::path& scratch) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Drops each inherited variable named in env, whether it is to be replaced or removed; the
    // loop below adds back those with a value. This avoids duplicate names.
    if (!eq || !env.count(std::string(*e, static_cast<std::size_t>(eq - *e)))) vars.emplace_back(*e);
  }
  for (const auto& [k, v] : env)
    if (v) vars.push_back(k + "=" + *v);
  // Pointers are taken only once vars is complete, since growing it could move the strings.
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  const auto outFile = scratch / "run.out", errFile = scratch / "run.err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Actions run in order, so the files open after the change of folder. Pass an absolute scratch:
  // a relative one would mean a different place to slurp, which runs in this process.
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramRun r;
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data()) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 9 gives 128 + 9 = 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outFile);
    r.err = slurp(errFile);
  }
  posix_spawn_file_actions_destroy(&fa);
  return r;
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  // Empty PATH entries are skipped, and an unset PATH gives false.
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace testsupport
