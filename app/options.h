#pragma once
// The command line of the tessera binary.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  bool headless = false;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::string> scene;
  std::optional<int> frames;  // run this many frames, then quit
  std::optional<std::filesystem::path> screenshot;
  // Headless frames drawn at this many real pixels (the 720 x 1280 screen fitted in), for sharp shots.
  std::optional<std::pair<int, int>> renderSize;
  std::optional<std::filesystem::path> settingsFile;
  std::vector<std::string> settings;  // "key=value" from --set, applied in order after the file
  std::optional<std::filesystem::path> record;  // write the run's input here
  std::optional<std::filesystem::path> replay;  // play this recording back
  std::optional<std::uint64_t> seed;            // the seed of the run's random choices
  // --export N DIR and --import FILE [--size GROUP]: run that command on the data folder, then quit.
  std::optional<int> exportPicture;
  std::filesystem::path exportDir;
  std::optional<std::filesystem::path> importFile;
  std::string importSize = "middle";
  // --backup FILE and --restore FILE: all progress of the data folder into one file, or merged
  // back from one (game/state/backup.h), then quit.
  std::optional<std::filesystem::path> backupFile, restoreFile;
};

// Exit codes of the binary (the help text lists them).
enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitAlreadyRunning = 3 };

// Parses argv ("--opt value" and "--opt=value"; "--" ends the options); on a bad command line
// returns nullopt and sets error to a one-line reason.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
std::string usage();

}  // namespace app
