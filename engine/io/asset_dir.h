#pragma once
// Where the game's assets are: found relative to the running executable, so the build tree and an
// installed prefix both work wherever they are moved, or named outright by TESSERA_ASSETS.
//   TESSERA_ASSETS set:  that folder only (the player asked for it)
//   otherwise:           <exe dir>/../share/tessera   (installed: bin/tessera; the build's
//                                                      TESSERA_INSTALL_ASSETDIR can move it, e.g.
//                                                      Debian's games/ + share/games/tessera)
//                        <exe dir>/assets              (build tree: a link CMake makes to the sources)
// A folder counts when it holds ui/atlas.json, the one file no screen can do without.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AssetSearch {
  std::optional<std::filesystem::path> found;
  std::vector<std::filesystem::path> looked;  // every candidate, in order, found or not
};

// The folder of the running executable (from /proc/self/exe; empty when it cannot be read).
std::filesystem::path executableDir();
// Where this build installs its assets, relative to the folder it installs the executable in.
std::filesystem::path installedAssetsFromBin();
// The candidates for an executable in exeDir, with TESSERA_ASSETS read from the environment.
AssetSearch findAssetDir(const std::filesystem::path& exeDir,
                         const std::filesystem::path& installedFromBin = installedAssetsFromBin());
inline AssetSearch findAssetDir() { return findAssetDir(executableDir()); }
bool isAssetDir(const std::filesystem::path& dir);
// For the player when nothing was found: which folders were tried and how to name one.
std::string describeMissingAssets(const AssetSearch& search);

}  // namespace engine
