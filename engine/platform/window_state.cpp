/*
 * Keeps the window's place as key = value lines and treats a damaged file as none. loadWindowState
 * demands the five keys that saveWindowState writes, and checks the size but not the position. The
 * loaded state therefore needs fitWindowState before use, which moves it onto the present display.
 */
#include "engine/platform/window_state.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "engine/io/xdg.h"

namespace engine {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::filesystem::path> defaultWindowStateFile() {
  auto base = xdgBaseDir("XDG_STATE_HOME", ".local/state");
  if (!base) return std::nullopt;
  return *base / "tessera" / "window.ini";
}

std::optional<WindowState> loadWindowState(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  DataFolder folder(file.parent_path());
  auto bytes = folder.readAll(file.filename().string(), 4096);
  if (!bytes) return std::nullopt;
  WindowState s;
  int seen = 0;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  while (!text.empty()) {
    // Without a newline nl is npos and substr takes the rest, so an unended last line still
    // counts.
    const auto nl = text.find('\n');
    const std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    int v = 0;
    auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The whole value must be a number that fits an int; "12px" leaves end short and the line is
    // skipped.
    if (err != std::errc() || end != value.data() + value.size()) continue;
    if (key == "x") s.x = v, seen |= 1;
    else if (key == "y") s.y = v, seen |= 2;
    else if (key == "w") s.w = v, seen |= 4;
    else if (key == "h") s.h = v, seen |= 8;
    else if (key == "fullscreen") s.fullscreen = v != 0, seen |= 16;
  }
  // Each key sets its own bit, and 1 + 2 + 4 + 8 + 16 = 31 means all five were read. Of a repeated
  // key the last value wins.
  if (seen != 31 || s.w <= 0 || s.h <= 0 || s.w > 16384 || s.h > 16384) {
    log("window state " + file.string() + " is not usable; the window opens at its first size");
    return std::nullopt;
  }
  return s;
}

bool saveWindowState(const std::filesystem::path& file, const WindowState& s) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ostringstream out;
  out << "x = " << s.x << "\ny = " << s.y << "\nw = " << s.w << "\nh = " << s.h << "\nfullscreen = " << (s.fullscreen ? 1 : 0)
      << "\n";
  const std::string text = out.str();
  DataFolder folder(file.parent_path());
  return folder.replaceAtomically(file.filename().string(),
                                  {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

WindowState fitWindowState(WindowState s, int ux, int uy, int uw, int uh, int minW, int minH) {
  if (uw <= 0 || uh <= 0) return s;
  // The minimum gives way to a small display: minW 800 with uw 640 makes both bounds 640.
  s.w = std::clamp(s.w, std::min(minW, uw), uw);
  s.h = std::clamp(s.h, std::min(minH, uh), uh);
  // The size must be fitted first, or the upper bound could fall below ux. With ux 0, uw 1920 and
  // w 800, x = 3000 becomes 1120.
  s.x = std::clamp(s.x, ux, ux + uw - s.w);
  s.y = std::clamp(s.y, uy, uy + uh - s.h);
  return s;
}

}  // namespace engine
