#pragma once
// Runs a program to its end in a given folder with a changed environment, and collects what it
// wrote to stdout and to stderr. For tests of the installed game and of the scripts.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  int exitCode = -1;  // 128 + signal when killed; -1 when it could not start
  std::string out, err;
};

// env: a value sets the variable, nullopt removes it; the rest of this process's environment is kept.
// scratch: a folder for the output files.
// Whether a program of that name is on PATH (and executable).
bool onPath(const std::string& program);

ProgramRun runIn(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                 const std::map<std::string, std::optional<std::string>>& env, const std::filesystem::path& scratch);

}  // namespace testsupport
