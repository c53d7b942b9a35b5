/*
 * Builds the path from the environment on each call without touching the disk, so the folder may
 * not exist.
 */
#include "engine/io/xdg.h"

#include <cstdlib>

namespace engine {

std::optional<std::filesystem::path> xdgBaseDir(const char* var, const char* homeRelative) {
  if (const char* x = std::getenv(var); x && *x == '/') return std::filesystem::path(x);
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::filesystem::path(h) / homeRelative;
  return std::nullopt;
}

}  // namespace engine
