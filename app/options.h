#pragma once
// The command line of the tessera binary.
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
};

// Parses argv; on a bad command line returns nullopt and sets error to a one-line reason.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
std::string usage();

}  // namespace app
