#pragma once
// The XDG base folders. A variable that is unset, empty or relative is ignored, as the XDG rules
// say, and the folder under $HOME is used instead.
#include <filesystem>
#include <optional>
#include <vector>

namespace engine {

// $var if it is an absolute path, else $HOME/homeRelative; nullopt without either.
std::optional<std::filesystem::path> xdgBaseDir(const char* var, const char* homeRelative);

// Where the game keeps its log: $XDG_STATE_HOME/tessera/tessera.log (default ~/.local/state/tessera).
std::filesystem::path defaultLogFile();

// The system-wide config folders of $XDG_CONFIG_DIRS, most important first, as the variable lists
// them: relative entries are skipped, a folder named twice counts where it first appears, and
// without any absolute entry the list is /etc/xdg.
std::vector<std::filesystem::path> xdgConfigDirs();

}  // namespace engine
