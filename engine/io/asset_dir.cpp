/*
 * Finds the assets folder by listing candidates and taking the first that holds ui/atlas.json. The
 * list is kept with the result, so describeMissingAssets can report where the search went.
 */
#include "engine/io/asset_dir.h"

#include <cstdlib>
#include <system_error>

namespace engine {

// Gives an empty path when the link cannot be read, which findAssetDir takes as an unknown folder.
std::filesystem::path executableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

// Set by the install rules (packaging/install.cmake) from the install folders.
#ifndef TESSERA_INSTALLED_ASSETS
#define TESSERA_INSTALLED_ASSETS "../share/tessera"
#endif

std::filesystem::path installedAssetsFromBin() { return TESSERA_INSTALLED_ASSETS; }

bool isAssetDir(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "ui" / "atlas.json", ec);
}

AssetSearch findAssetDir(const std::filesystem::path& exeDir, const std::filesystem::path& installedFromBin) {
  AssetSearch s;
  // A non-empty variable replaces the other candidates, so a wrong value finds nothing instead of
  // falling back.
  if (const char* env = std::getenv("TESSERA_ASSETS"); env && *env) {
    s.looked.emplace_back(env);
  } else if (!exeDir.empty()) {
    // From /usr/bin, ../share/tessera becomes /usr/share/tessera, worked out on the text alone.
    s.looked.push_back((exeDir / installedFromBin).lexically_normal());
    s.looked.push_back(exeDir / "assets");
  }
  for (const auto& dir : s.looked)
    if (isAssetDir(dir)) {
      s.found = dir;
      break;
    }
  return s;
}

std::string describeMissingAssets(const AssetSearch& search) {
  std::string out = "the game's assets were not found (a folder holding ui/atlas.json). Looked in:\n";
  for (const auto& dir : search.looked) out += "  " + dir.string() + "\n";
  if (search.looked.empty()) out += "  (nowhere: the executable's folder is unknown)\n";
  out += "Set TESSERA_ASSETS to the assets folder, or reinstall the game.\n";
  return out;
}

}  // namespace engine
