/*
 * Works out base folders from environment variables, read afresh on each call with no state kept.
 * The log path uses the single-folder lookup, while the config list splits its own variable;
 * nothing here creates a folder.
 */
#include "engine/io/xdg.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace engine {

std::optional<std::filesystem::path> xdgBaseDir(const char* var, const char* homeRelative) {
  if (const char* x = std::getenv(var); x && *x == '/') return std::filesystem::path(x);
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::filesystem::path(h) / homeRelative;
  return std::nullopt;
}

std::filesystem::path defaultLogFile() {
  auto base = xdgBaseDir("XDG_STATE_HOME", ".local/state");
  // With neither variable usable the log goes under the system's temporary folder, a lookup that
  // throws if it fails.
  return (base ? *base : std::filesystem::temp_directory_path()) / "tessera" / "tessera.log";
}

std::vector<std::filesystem::path> xdgConfigDirs() {
  std::vector<std::filesystem::path> dirs;
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  std::string_view rest = value ? value : "";
  // Each pass cuts one entry off the front, so "/a/:b:/a" yields "/a/", then "b" (skipped), then
  // "/a" (a duplicate), leaving just "/a".
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (entry.empty() || entry.front() != '/') continue;
    std::filesystem::path dir = std::filesystem::path(entry).lexically_normal();
    if (dir.has_relative_path() && !dir.has_filename()) dir = dir.parent_path();  // "/a/" is "/a"
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  }
  if (dirs.empty()) dirs.emplace_back("/etc/xdg");
  return dirs;
}

}  // namespace engine
