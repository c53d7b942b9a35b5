#pragma once
// studio/ holds what makes pictures of the player's own images and shares finished ones, in the
// game and on the command line: import, export, the time-lapse and the two commands.
//
// Export of a finished picture for sharing: a crisp upscaled PNG (each cell a square of at least
// 16 px, no grid) and the painting's time-lapse as an animated GIF. Files are written to a
// temporary name and renamed, so a half-written export never appears under the final name; the
// temporaries a killed export leaves are removed by the next export to that folder.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/gfx/texture.h"
#include "game/state/picture.h"

namespace game::studio {

// Pixels per cell side in the exported PNG: at least 16, more for small pictures (about 1024 px across).
int exportCellSize(int width, int height);
// Pixels per cell side in the animation (about 480 px across, at least 2).
int animationCellSize(int width, int height);
// Frames in the animation of a picture with `cells` cells: an empty board, the painting steps and
// the finished picture, about four seconds whatever the size.
int animationFrameCount(std::size_t cells);

// The picture with each cell scaled to a cellPx square; holes stay transparent.
engine::Texture upscale(const engine::Texture& picture, int cellPx);

// Writes the animation of `picture` painted in `order`. `progress` (0..1) moves as frames are
// written. False with `error` set on failure.
bool writeTimelapseGif(const std::filesystem::path& path, const engine::Texture& picture,
                       const std::vector<Index>& order, std::atomic<float>* progress, std::string& error);
bool writeUpscaledPng(const std::filesystem::path& path, const engine::Texture& picture, std::string& error);

// "$XDG_PICTURES_DIR/Tessera" as the user-dirs file names it, else "~/Pictures/Tessera" (the
// XDG default, made by the export when missing).
std::filesystem::path defaultExportFolder();

struct ExportResult {
  bool ok = false;
  std::filesystem::path png, gif;
  std::string error;
};

// Both files into `folder` as "tessera-<n>.png" and "tessera-<n>.gif", on the calling thread.
ExportResult exportPicture(int number, const engine::Texture& picture, const std::vector<Index>& order,
                           const std::filesystem::path& folder, std::atomic<float>* progress = nullptr);

// The same on a worker thread, so a large picture never stalls the frame loop. The job owns copies
// of its inputs; the main thread polls progress() and done(), then reads result(). Destroying an
// unfinished job waits for it.
class ExportJob {
 public:
  ExportJob(int number, engine::Texture picture, std::vector<Index> order, std::filesystem::path folder);
  ~ExportJob();
  ExportJob(const ExportJob&) = delete;
  ExportJob& operator=(const ExportJob&) = delete;
  float progress() const { return progress_.load(); }
  bool done() const { return done_.load(); }
  // Valid once done() is true.
  const ExportResult& result() const { return result_; }

 private:
  std::atomic<float> progress_{0};
  std::atomic<bool> done_{false};
  ExportResult result_;
  std::thread worker_;
};

}  // namespace game::studio
