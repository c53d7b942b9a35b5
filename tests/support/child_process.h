#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

struct ProgramResult {
  int exitCode = -1;
  std::string out;
};

// Runs a program found on PATH to its end, with `input` on stdin, and collects its stdout.
// Meant for small inputs and outputs (tools like the openssl command).
std::optional<ProgramResult> runProgram(const std::vector<std::string>& argv, const std::string& input);

// A child process kept running, with its stdin held open and its stdout readable line by line.
// The destructor sends SIGTERM and reaps it.
class Child {
 public:
  static std::optional<Child> spawn(const std::vector<std::string>& argv);
  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  ~Child();

  // The next stdout line, or nullopt on end of output or when `within` passes.
  std::optional<std::string> readLine(std::chrono::milliseconds within);
  pid_t pid() const { return pid_; }

 private:
  Child() = default;
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  std::string buffered_;
};

}  // namespace testsupport
