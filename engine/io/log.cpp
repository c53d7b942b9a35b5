/*
 * Writes a line to stderr, then to the log file if one is open, then to the captures now alive,
 * all kept in one function-local static state. A capture adds its own address there on
 * construction and removes it on destruction, so log() can append to it directly.
 */
#include "engine/io/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace engine {
namespace {
struct LogState {
  std::ofstream file;
  bool toStderr = true;
  std::vector<LogCapture*> captures;
};
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

void log(std::string_view line) {
  auto& s = state();
  if (s.toStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file.is_open()) {
    s.file << line << '\n';
    // Flushed line by line, so the text has left the stream's buffer even if the process dies
    // right after.
    s.file.flush();
  }
  for (auto* c : s.captures) c->lines_.emplace_back(line);
}

bool openLogFile(const std::filesystem::path& path) {
  auto& s = state();
  // An ofstream that is still open refuses another open(), hence the close first.
  s.file.close();
  s.file.open(path, std::ios::app);
  return s.file.is_open();
}

void closeLogFile() { state().file.close(); }
void setLogToStderr(bool on) { state().toStderr = on; }

LogCapture::LogCapture() { state().captures.push_back(this); }
LogCapture::~LogCapture() {
  auto& c = state().captures;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

int LogCapture::count(std::string_view fragment) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
    return l.find(fragment) != std::string::npos;
  }));
}

}  // namespace engine
