#pragma once
// The XDG base folders. A variable that is unset, empty or relative is ignored, as the XDG rules
// say, and the folder under $HOME is used instead.
#include <filesystem>
#include <optional>

namespace engine {

// $var if it is an absolute path, else $HOME/homeRelative; nullopt without either.
std::optional<std::filesystem::path> xdgBaseDir(const char* var, const char* homeRelative);

// Where the game keeps its log: $XDG_STATE_HOME/tessera/tessera.log (default ~/.local/state/tessera).
std::filesystem::path defaultLogFile();

}  // namespace engine
