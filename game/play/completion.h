#pragma once
// Progress on the game screen: counting correct cells, reward points for progress, the picture's
// completion with its celebration, the clear panel's time-lapse and export, the saved painting
// and its autosave, the eraser, and the look at the finished board. A part of LevelManager
// (level_manager.h), which reaches it as `completion`.
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/routine.h"
#include "game/state/fill_log.h"
#include "game/state/picture.h"
#include "game/studio/picture_export.h"

namespace game {

class LevelManager;

class Completion {
 public:
  explicit Completion(LevelManager& lm) : lm_(lm) {}

  std::int32_t correctCount = 0;  // cells painted right since the last reward points
  std::int32_t getGold = 0;       // the gold the clear panel shows as won

  // A cell of colour cNum painted right (`bCount`: by the player, for the reward points).
  void correct(std::int32_t cNum, bool bCount);
  void SendGetRewardBridgePoint(bool bCompleted);
  void clearGame();
  void clear();
  void saveTexture();
  // The eraser: chosen, it takes wrong paint off the cells tapped.
  void resetPixel();
  void showImg();
  void hideImg();

  // A cell painted right by the player or an item: appended to the picture's fill log.
  void paintedRight(Index cell);
  // Cells an undo took back from right to open: counted open again (their colour's button back),
  // out of the fill log, the painting saved by the autosave. Painted again, they earn no second
  // reward points.
  void reopened(const std::vector<Index>& cells);
  // Starts the picture's fill log; a picture without a saved painting starts a new log.
  void openFillLog();
  // The finished picture without numbers or grid, confetti and a sweep of light.
  void celebrate();
  // The clear panel's picture painted again in the order it was painted.
  void replayTimelapse();
  // The finished picture and its time-lapse written to the pictures folder, off the frame loop.
  void exportPicture();
  engine::Routine exportProgress();

  // Autosave (LevelManager::AUTOSAVE_*): the saved painting follows the board while the player
  // paints. It is written once the painting has rested AUTOSAVE_IDLE seconds, or AUTOSAVE_LONGEST
  // after its oldest unsaved change during a long stroke, checked every AUTOSAVE_TICK; so after a
  // kill at most about 2 s of painting is lost. Nothing is written while nothing changes.
  void autosave();
  void markPaintingChanged();
  bool paintingUnsaved() const { return paintingDirty_; }
  // The painting is thrown away on purpose: no autosave brings it back.
  void dropUnsaved() { paintingDirty_ = false; }

 private:
  // The completion's store changes (the cleared mark, "clears", the gold) in one transaction.
  void recordCompletion();

  LevelManager& lm_;
  bool paintingDirty_ = false;
  double dirtySince_ = 0, lastChange_ = 0;
  std::unique_ptr<FillLog> fillLog_;
  std::set<std::pair<int, int>> reopenedCells_;  // this board's cells an undo took back
  bool repaint_ = false;  // the cell being reported correct was taken back before
  std::unique_ptr<studio::ExportJob> exportJob_;
  bool firstClear_ = false;  // the completion on its way to the clear panel is a first one
};

}  // namespace game
