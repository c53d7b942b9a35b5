#pragma once
// The window's place between runs: its size and position while windowed, and whether it was in
// full screen, in a small text file of the state folder ($XDG_STATE_HOME/tessera/window.ini):
//   x = 192
//   y = 108
//   w = 1536
//   h = 864
//   fullscreen = 0
// A file that cannot be read or makes no sense is ignored (and logged): the window opens sized to
// the display instead.
#include <filesystem>
#include <optional>

namespace engine {

struct WindowState {
  int x = 0, y = 0, w = 0, h = 0;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

// $XDG_STATE_HOME/tessera/window.ini (default ~/.local/state/tessera); nullopt without a home.
std::optional<std::filesystem::path> defaultWindowStateFile();
std::optional<WindowState> loadWindowState(const std::filesystem::path& file);
// Replaces the file atomically; false (logged) on failure.
bool saveWindowState(const std::filesystem::path& file, const WindowState& state);
// The state moved and shrunk as needed to lie on a display whose usable area is given, at least
// minW x minH (a monitor unplugged or made smaller since).
WindowState fitWindowState(WindowState s, int usableX, int usableY, int usableW, int usableH, int minW, int minH);

}  // namespace engine
