#pragma once
// One board cell. It draws through the Sprite on its object: its number ("img_" + num) until it
// holds its own colour, then a solid square ("rect"). While open, the sprite carries a TileDetail
// (its number, a grid line and its look from far), which the board's cached panel draws at the
// cell's size on screen. Marks of other features (a hatch, an outline) go on child objects of the
// cell with sprites of a higher depth: they are drawn in the same cached board and redrawn with the
// cell. Cells have no per-frame work; they change only when painted, erased, highlighted or
// recycled. A cell reports correct paint to the board that placed it; a cell no board holds
// reports nothing.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/ui/widget.h"
#include "game/state/picture.h"

namespace game {

class Board;

class PIXEL : public engine::Behaviour {
 public:
  engine::ComponentRef<engine::Sprite> img;
  Color color = Color::white();       // target colour
  std::int32_t num = 0;               // 1-based colour number
  bool correct = false;
  Color chechColor = Color::white();  // the paint shown while not correct
  Index cell;                         // where the cell sits on the board
  engine::ComponentRef<Board> board;  // the board that placed it

  void awake() override;

  void setInit(std::int32_t _num, const Color& _color, bool check);
  // Restored paint: a match reports correct(num, false); a mismatch tints at the paint's alpha.
  void setColorInit(const Color& _color);
  // The player's paint: a match reports correct(num, true); a mismatch tints at opacity 0.6.
  void setColor(const Color& _color);
  void setActive(bool yn);
  void reset();
  void clear();
  // Back to open and unpainted, as before it was painted right, without any report: an undo,
  // which does its own counting.
  void reopen();
  // The cell shows paint that is not its colour (chechColor).
  bool wrongPaint() const { return wrongPaint_; }
  // The look of a correct cell (the solid square, no number or grid line) without any report:
  // for items that do their own counting.
  void showSolid(const Color& c);
  // The chosen colour's mark over this cell (drawn by the board's aids at level `px`) or none: the
  // number takes the ink that reads on the mark and the cell together.
  void setMark(const Color& mark, int px);
  void clearMark() { setMark(Color::clear(), 0); }

 private:
  Color mark_ = Color::clear();
  int markPx_ = 0;
  Color shownTint_ = Color::white();
  engine::Sprite* sprite();
  // The cell holds wrong paint: chechColor alone cannot tell, white being both a paint and none.
  bool wrongPaint_ = false;
  // Tint and detail of a cell that is not correct; farTint: seen from far it shows its target's
  // lightness rather than the tint. Wrong paint carries a corner flag in the tile's own detail
  // (drawn like its number, so painting makes no object), which tells it from any target colour.
  void showOpen(const Color& tint, bool farTint);
  void becomeCorrect(const Color& c, bool credited);
};

}  // namespace game
