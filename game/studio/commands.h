#pragma once
// studio/ holds what makes pictures of the player's own images and shares finished ones, in the
// game and on the command line: import, export, the time-lapse and the two commands.
//
// The command-line forms of export and import: `tessera --export N DIR` and
// `tessera --import FILE [--size small|middle|large]`. Both work on the data folder without opening
// a window, print one line for the player and return the process exit code (0 done, 1 refused or failed).
#include <filesystem>
#include <iosfwd>

#include "game/studio/picture_import.h"

namespace game::studio {

int exportCommand(int number, const std::filesystem::path& outDir, const std::filesystem::path& dataDir,
                  std::ostream& out, std::ostream& err);
int importCommand(const std::filesystem::path& file, BoardSize size,
                  const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

}  // namespace game::studio
