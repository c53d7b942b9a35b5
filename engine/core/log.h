#pragma once
// The log: plain text lines, no levels. Lines go to stderr, to a log file once one is opened (each
// line stamped with the local date and time), and to every capture sink (tests collect lines this way).
// Lines logged before the first log file opens are kept (a bounded number) and written to it when it
// does, so warnings from reading the settings reach the file too.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

void log(std::string_view line);

// Sends later lines to this file too (appending). False if it cannot be opened. When the file grows
// past the rotation size it is renamed to "<name>.1" (replacing an older one) and a new file begun.
bool openLogFile(const std::filesystem::path& path);
void closeLogFile();
// The size at which the log file rotates (default 1 MiB).
void setLogRotateBytes(std::uintmax_t bytes);
// Silences stderr (the lines still reach the file and the captures); tests use it to keep output short.
void setLogToStderr(bool on);

// Collects every line logged while it lives. Captures nest; each sees every line.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;
  int count(std::string_view fragment) const;
  void clear() { lines_.clear(); }

 private:
  friend void log(std::string_view line);
  std::vector<std::string> lines_;
};

}  // namespace engine
