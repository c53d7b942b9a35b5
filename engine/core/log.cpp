/*
 * Hands each logged line to stderr, the log file and the live captures, all kept in one shared
 * state object. Until a file first opens, lines wait in memory with their own time stamps;
 * openLogFile then writes them out ahead of later lines.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace engine {
namespace {
// The first 500 lines are kept; later ones do not reach the file if none has opened yet.
constexpr std::size_t kEarlyLines = 500;

struct Early {
  std::string stamp;
  std::string text;
};
struct LogState {
  std::ofstream file;
  std::filesystem::path path;
  std::uintmax_t written = 0;
  std::uintmax_t rotateBytes = 1 << 20;
  // Stays true after closeLogFile, so lines logged while the file is closed are not buffered
  // again.
  bool everOpened = false;
  std::vector<Early> early;
  bool toStderr = true;
  std::vector<LogCapture*> captures;
};
// Built on first use, so logging also works from the initialisers of other static objects.
LogState& state() {
  static LogState s;
  return s;
}

std::string stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// If the rename fails, the append mode carries on in the same file, and the zeroed count puts off
// the next try by a full rotation size.
void rotate(LogState& s) {
  s.file.close();
  std::error_code ec;
  std::filesystem::path old = s.path;
  old += ".1";
  std::filesystem::rename(s.path, old, ec);
  s.file.open(s.path, std::ios::app);
  s.written = 0;
}

// The size is checked before writing, so a file may pass the limit by one line. The 2 counts the
// space and the newline.
void writeLine(LogState& s, const std::string& when, std::string_view line) {
  if (s.written >= s.rotateBytes) rotate(s);
  if (!s.file.is_open()) return;
  s.file << when << ' ' << line << '\n';
  s.file.flush();
  s.written += when.size() + line.size() + 2;
}
}  // namespace

void log(std::string_view line) {
  auto& s = state();
  if (s.toStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file.is_open()) {
    writeLine(s, stamp(), line);
  } else if (!s.everOpened && s.early.size() < kEarlyLines) {
    s.early.push_back({stamp(), std::string(line)});
  }
  for (auto* c : s.captures) c->lines_.emplace_back(line);
}

bool openLogFile(const std::filesystem::path& path) {
  auto& s = state();
  s.file.close();
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  s.path = path;
  s.file.open(path, std::ios::app);
  if (!s.file.is_open()) return false;
  auto size = std::filesystem::file_size(path, ec);
  // Counting starts from what the file already holds, so an oversized one rotates at the next
  // write.
  s.written = ec ? 0 : size;
  s.everOpened = true;
  for (const auto& e : s.early) writeLine(s, e.stamp, e.text);
  s.early.clear();
  s.early.shrink_to_fit();
  return true;
}

void closeLogFile() { state().file.close(); }
void setLogRotateBytes(std::uintmax_t bytes) { state().rotateBytes = bytes; }
void setLogToStderr(bool on) { state().toStderr = on; }

LogCapture::LogCapture() { state().captures.push_back(this); }
LogCapture::~LogCapture() {
  auto& c = state().captures;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::count(std::string_view fragment) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
    return l.find(fragment) != std::string::npos;
  }));
}

}  // namespace engine
