#pragma once
// The order in which a picture's cells were painted right, kept beside its saved painting as
// "<n>.FILL" in the data folder. It only feeds the time-lapse: progress never depends on it, so
// records are appended without syncing, and a record torn by a crash is ignored on reading.
//
// Format: "TFL1", width and height as 16-bit little-endian numbers, then 4 bytes per cell
// (x and y, 16-bit little-endian, y from the bottom as cells are addressed).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/state/picture.h"

namespace game {

class FillLog {
 public:
  static std::string fileName(int picture);

  // Appends to the picture's log in `folder`, starting it afresh if it is missing or belongs to a
  // board of another size. Failures are logged once per writer and otherwise ignored.
  FillLog(std::filesystem::path folder, int picture, int width, int height);
  ~FillLog();
  FillLog(const FillLog&) = delete;
  FillLog& operator=(const FillLog&) = delete;

  void append(Index cell);
  // Takes every record of `cells` out of the log (their paint was undone), so that the time-lapse
  // shows them when they are painted again. The log is written anew beside the old and put in
  // its place.
  void drop(const std::vector<Index>& cells);

  // The cells in the order they were logged: the first record of each cell only, records outside
  // the board dropped, a torn last record ignored. Empty when there is no usable log.
  static std::vector<Index> read(const std::filesystem::path& folder, int picture, int width, int height);
  static void remove(const std::filesystem::path& folder, int picture);

 private:
  bool open();
  std::filesystem::path path_;
  int width_, height_;
  int fd_ = -1;
  bool failed_ = false;
};

// The time-lapse order for a picture: the logged cells that are cells of the picture, then every
// other cell of the picture in reading order (top row first, left to right).
std::vector<Index> timelapseOrder(const ColorGrid& target, const std::vector<Index>& logged);
// The time-lapse order of `picture` (its texture) from its fill log in `folder`.
std::vector<Index> timelapseOf(const std::filesystem::path& folder, int number, const engine::Texture& picture);

}  // namespace game
