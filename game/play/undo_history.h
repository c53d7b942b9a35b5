#pragma once
// Undo and redo on the game screen: the steps of the open picture (a tap, a stroke, one use of the
// eraser, one item's paint) with the cells each changed, the undo and redo controls beside the
// eraser, and taking paint back. A part of LevelManager (level_manager.h), which reaches it as
// `undo`.
//
// The history belongs to the board on screen: it starts empty with every board built and goes
// with it (home, next picture, replay, quitting the game). The picture's saved painting and its
// fill log follow an undo like any paint. Once the picture is complete, nothing is undone.
// Undoing an item's paint gives no gold back: the item was used.
#include <cstddef>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "game/board/level_layout.h"
#include "game/state/picture.h"

namespace game {

class LevelManager;
class PIXEL;

class UndoHistory {
 public:
  static constexpr std::size_t LIMIT = 200;  // steps kept; the oldest goes first

  explicit UndoHistory(LevelManager& lm) : lm_(lm) {}

  // Cell `c` is about to change: its state now goes into the open step (once per step). A step
  // opens with its first cell.
  void note(const PIXEL& c);
  // The open step is over: the cells that changed make one step (none changed, no step). The
  // frame handler closes it when the gesture or the held key ends; an item closes its own.
  void close();

  // The last step taken back, or taken again; false (nothing changes) when there is none or the
  // board takes no paint now.
  bool undo();
  bool redo();
  bool canUndo() const { return allowed() && !done_.empty(); }
  bool canRedo() const { return allowed() && !undone_.empty(); }
  std::size_t steps() const { return done_.size(); }
  std::size_t redoSteps() const { return undone_.size(); }
  // A new board: no history.
  void clear();

  // ---- the controls
  // Builds the undo and redo controls on `ui`, running the named handlers "undo" and "redo" on
  // `target`.
  void build(engine::GameObject* ui, engine::GameObject* target);
  // Their places for the layout: under the eraser (portrait), beside each other under it (wide).
  void place(const LevelLayout& l);
  // Shown while a board is played, dimmed while there is nothing to undo or redo.
  void sync();
  engine::GameObject* undoButton() const { return undoBtn_.get(); }
  engine::GameObject* redoButton() const { return redoBtn_.get(); }

 private:
  struct CellState {
    bool correct = false, wrong = false;
    Color paint;
  };
  struct Change {
    Index cell;
    CellState before, after;
  };
  using Step = std::vector<Change>;

  static CellState stateOf(const PIXEL& c);
  bool allowed() const;
  // Moves the last step of `from` to `to`, putting its cells back (`back`) or forward.
  bool step(std::deque<Step>& from, std::deque<Step>& to, bool back, const char* what);
  // Puts the cells of `step` into the states `before` (undo) or `after` (redo).
  void apply(const Step& step, bool before);

  LevelManager& lm_;
  Step open_;
  std::set<std::pair<int, int>> openCells_;  // the cells open_ holds
  std::deque<Step> done_, undone_;
  engine::ObjectRef undoBtn_, redoBtn_;
};

}  // namespace game
