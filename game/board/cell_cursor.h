#pragma once
// The board's cell cursor, for play without a pointer: a frame around one cell, drawn in screen
// pixels on its own camera between the board and the controls, so it reads at every zoom and
// hides under the bars and dialogs. It starts on the first open cell (top row first) of the
// chosen colour of each new board, moves one cell a step within the picture, and keeps itself in
// view: a step that brings it near the board area's edge glides the board. Shown from the first
// key or controller button that plays the board, hidden by a pointer press. A component on the
// board's object, made on first use; it dies with the scene.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/ui/focus.h"
#include "game/state/picture.h"

namespace game {

class Board;

class CellCursor : public engine::Behaviour {
 public:
  static CellCursor& of(Board& m);
  Index cell() const { return cell_; }
  bool shown() const { return shown_; }
  void show(bool on);
  // Puts the cursor on a cell of the picture (ignored outside it) and, with `follow`, brings it
  // into view.
  void place(Index c, bool follow = true);
  // One step; stays inside the picture.
  void step(int dx, int dy);
  // A new board puts the cursor on its start cell; keeps the frame on the cell as the board moves.
  void sync();
  // The centre of the cursor's cell in UI units, where the board is now.
  engine::Vec2 uiCentre() const;
  // The cursor's screen rectangle, while shown.
  const engine::FocusRing* ring() const { return ring_.get(); }

 private:
  Board* host() const;
  Index startCell() const;
  void follow();
  Index cell_;
  bool shown_ = false;
  const void* board_ = nullptr;  // the picture the cursor was placed on
  bool started_ = false;         // placed on the board being played
  std::unique_ptr<engine::FocusRing> ring_;
};

}  // namespace game
