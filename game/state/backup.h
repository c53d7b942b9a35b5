#pragma once
// All progress of a data folder in one file, and back: the store's keys (gold, cleared marks,
// times and totals, choices), the saved paintings ("<n>.PNG"), their fill logs ("<n>.FILL") and the
// player's own pictures ("own/<k>.png"). Undo history is not kept past its board, so none is in it.
//
// The file: the line "TESSERA-PROGRESS", the line "version 1", then entries, each a line
// "<kind> <length> <name>" and <length> bytes and a newline (kinds: "int" a stored integer as
// decimal text, "text" a stored text, "file" a file of the data folder by its name there), then
// the line "end <SHA-256 of everything before it, in hex>". A file that is not one, is of a newer
// version, is cut short, fails its checksum or holds an entry that could not be ours is refused
// before anything is written.
//
// Restoring merges into what the folder holds and loses nothing:
//   - a picture's saved painting: the one with more cells painted wins (a tie keeps the folder's);
//     its fill log goes with it;
//   - cleared marks ("clears", "ownClears"): cleared in either is cleared;
//   - every other number (gold, the totals, the time painted per picture, counters): the larger;
//   - every other text: the folder's, where it has one;
//   - an own picture the folder lacks is added; one whose number the folder uses for another
//     picture is added under the next free number, its painting, fill log, time and mark with it.
// The record of unsettled item payments is the running game's own and is neither written nor read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct RestoreReport {
  int paintingsTaken = 0, paintingsKept = 0, ownPicturesAdded = 0, keysChanged = 0;
};

class Backup {
 public:
  static constexpr int VERSION = 1;

  // The archive of the data folder `dataDir` (its store file opened read as it stands).
  static std::vector<std::uint8_t> write(const std::filesystem::path& dataDir);
  // Merges `archive` into `dataDir`; nullopt with `error` (a sentence for the player) when the
  // archive is refused, in which case nothing was changed.
  static std::optional<RestoreReport> restore(const std::vector<std::uint8_t>& archive, const std::filesystem::path& dataDir,
                                              std::string& error);

  // The command line's --backup FILE and --restore FILE: 0 when done, 1 (said on `err`) when not.
  static int backupCommand(const std::filesystem::path& file, const std::filesystem::path& dataDir, std::ostream& out,
                           std::ostream& err);
  static int restoreCommand(const std::filesystem::path& file, const std::filesystem::path& dataDir, std::ostream& out,
                            std::ostream& err);
};

}  // namespace game
