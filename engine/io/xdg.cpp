#include "engine/io/xdg.h"

#include <cstdlib>

namespace engine {

std::optional<std::filesystem::path> xdgBaseDir(const char* var, const char* homeRelative) {
  if (const char* x = std::getenv(var); x && *x == '/') return std::filesystem::path(x);
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::filesystem::path(h) / homeRelative;
  return std::nullopt;
}

std::filesystem::path defaultLogFile() {
  auto base = xdgBaseDir("XDG_STATE_HOME", ".local/state");
  return (base ? *base : std::filesystem::temp_directory_path()) / "tessera" / "tessera.log";
}

}  // namespace engine
