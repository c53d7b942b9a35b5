#pragma once
// The log: plain text lines, no levels. Lines go to stderr, to a log file once one is opened,
// and to every capture sink (tests collect lines this way).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

void log(std::string_view line);

// Sends later lines to this file too (appending). False if it cannot be opened.
bool openLogFile(const std::filesystem::path& path);
void closeLogFile();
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
