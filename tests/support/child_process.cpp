/*
 * Starts child processes with their stdin and stdout on pipes. runProgram feeds one input, closes
 * the pipe, reads to end of output and then reaps the child. Child keeps the process and both pipe
 * ends for its lifetime, and readLine cuts the output into lines through buffered_. Both start
 * through spawnPiped, which hands over the parent's ends only on success.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace testsupport {
namespace {

std::vector<char*> argvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Spawns with pipes on stdin and stdout; the parent's ends are returned.
bool spawnPiped(const std::vector<std::string>& argv, pid_t& pid, int& toChild, int& fromChild) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold its own
  // stdin open and never see it end. The dup2 copies on 0 and 1 do not carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  auto args = argvOf(argv);
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of out[1], or reading fromChild would never reach end of file.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  toChild = in[1];
  fromChild = out[0];
  return true;
}

}  // namespace

std::optional<ProgramResult> runProgram(const std::vector<std::string>& argv, const std::string& input) {
  pid_t pid = -1;
  int toChild = -1, fromChild = -1;
  if (!spawnPiped(argv, pid, toChild, fromChild)) return std::nullopt;
  // Makes writing to a child that has already exited fail with an error instead of killing this
  // process. The setting stays in force for the whole process.
  signal(SIGPIPE, SIG_IGN);
  std::size_t sent = 0;
  while (sent < input.size()) {
    const ssize_t n = write(toChild, input.data() + sent, input.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Ends the child's stdin, which a program reading to end of input waits for.
  close(toChild);
  ProgramResult result;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fromChild, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  close(fromChild);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return std::nullopt;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::optional<Child> Child::spawn(const std::vector<std::string>& argv) {
  Child c;
  if (!spawnPiped(argv, c.pid_, c.stdinFd_, c.stdoutFd_)) return std::nullopt;
  return c;
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_), stdinFd_(other.stdinFd_), stdoutFd_(other.stdoutFd_), buffered_(std::move(other.buffered_)) {
  // The moved-from object must own nothing, or its destructor would close these descriptors and
  // stop the child.
  other.pid_ = -1;
  other.stdinFd_ = other.stdoutFd_ = -1;
}

Child::~Child() {
  if (stdinFd_ >= 0) close(stdinFd_);
  if (stdoutFd_ >= 0) close(stdoutFd_);
  // The guard matters: kill with -1 would signal every process this one may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

// Looks in the buffer before the clock, so a line already received is returned even with no time
// left. If one read brings "a\nb", this call returns "a" and "b" waits for its newline. The
// deadline is fixed at entry, so partial data does not extend it. Text without a newline stays in
// buffered_ when nullopt is returned.
std::optional<std::string> Child::readLine(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    const auto nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{stdoutFd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buf[1024];
    const ssize_t n = read(stdoutFd_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    buffered_.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace testsupport
