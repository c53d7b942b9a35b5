#pragma once
// Real play, scripted through the input queue on the real title and game screens (the shipped
// pictures), recorded as the game binary's --record would: open a picture from the title, paint it
// colour by colour with the digit keys and taps, drop bombs, go to the background and back, finish
// the picture, look at the clear panel and go home. Other tests replay the recording with the game
// binary and check what it leaves on disk.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/input_record.h"

namespace soak {

using Cell = std::pair<int, int>;

struct PlayedSession {
  engine::Recording recording;
  int picture = 0;                 // the picture played (its number)
  int width = 0, height = 0;       // its size in cells
  int cellCount = 0;               // cells to paint
  int completionGold = 0;          // gold the finished picture paid on this run
  // Frame by frame: the first frame at which each cell was correct on the board.
  std::vector<std::pair<std::uint64_t, Cell>> paintedAt;
  // Bombs bought: the frame the gold went, and the cells it painted.
  struct Purchase {
    std::uint64_t frame;
    int price;
    std::set<Cell> cells;
  };
  std::vector<Purchase> purchases;
  std::vector<std::uint64_t> saveFrames;  // background and home: frames where the game saves today
  std::uint64_t completedFrame = 0;       // the frame the picture became complete (0: never)
  std::string failure;                    // why the script could not play, if it could not

  // Cells correct by frame f (inclusive).
  std::set<Cell> paintedBy(std::uint64_t f) const;
};

// Gives the data folder what a returning player has (plenty of gold, the first-run how-to seen).
void prepareDataFolder(const std::filesystem::path& dir, int gold);

// Plays the session on a fresh headless run over `dataDir` (prepared as above) with the run seed
// `seed`, recording it: on the first small picture not cleared (nor in `skip`) that suits a round.
PlayedSession playSession(const std::filesystem::path& dataDir, std::uint64_t seed, const std::set<int>& skip = {});

}  // namespace soak
