#pragma once
// What helps the player find and follow a colour on the game screen, kept in line with the
// selection, the counts and the view once a frame (the game screen's frame handler calls sync):
//   - marks: a framed shade under the number of every open cell of the chosen colour, in ink
//     chosen against what the cell shows (its wrong paint, or none), so it reads as neither a
//     target colour nor paint;
//   - the find control beside the count (and the Space key): glides and zooms the board to the
//     nearest open cell of the chosen colour;
//   - edge markers: with five or fewer open cells left, one at the edge of the board area for
//     each such cell off screen, pointing at it; a click on one glides there;
//   - rings: each palette button's progress, filling clockwise as its colour's cells are painted.
// The marks are widgets of the board's camera and panel (they move, zoom and cache with the cells);
// the control and the markers are widgets of the UI panel. A component on the Board's
// object, made on first use; it dies with the scene.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/ui/widget.h"
#include "game/state/picture.h"

namespace game {

class Board;

class BoardAids : public engine::Behaviour {
 public:
  static constexpr int MARKER_LIMIT = 5;  // edge markers show at this many open cells or fewer

  static BoardAids& of(Board& m);

  // newSelection: a colour was just chosen (or a new board built): every mark is placed afresh.
  void sync(bool newSelection = false);
  // The screen was laid out again: the find control and the edge markers follow.
  void relayout();

  // ---- marks
  // The palette position whose open cells are marked, or -1.
  std::int32_t markedColour() const { return markColour_; }
  // The mark over cell (x, y), or nullptr when it has none.
  const engine::TextureWidget* markAt(int x, int y) const;
  // The pixel size the marks are drawn at (the cell's size on screen, by level).
  int markPixels() const { return markPx_; }
  // A player's paint made cell `at` correct: its mark goes at once, without a look at the others.
  // Cells made correct any other way (bomb, spray) are found by sync from the counts.
  void cellPainted(Index at);

  // ---- find
  // Glides and zooms to the nearest open cell of the chosen colour that this run of finds has
  // not shown yet (a paint or a new colour starts a new run); false when nothing is chosen or left.
  bool findNext();
  engine::GameObject* findControl() const { return findBtn_.get(); }
  // The cell the last find glided to, or (-1, -1).
  Index lastFound() const { return found_.empty() ? Index{} : found_.back(); }
  // The cells the edge markers point at now, in the markers' order.
  const std::vector<Index>& markedOffscreen() const { return offscreen_; }
  engine::GameObject* marker(std::size_t i) const { return i < markers_.size() ? markers_[i].get() : nullptr; }

  // ---- rings
  // The share of palette position k's cells the ring on its button shows painted; -1 before drawn.
  float ringProgress(std::size_t k) const { return k < ringDrawn_.size() ? ringDrawn_[k] : -1.f; }
  const engine::TextureWidget* ring(std::size_t k) const;

 private:
  Board* host() const;
  std::int32_t chosenColour() const;
  void syncMarks(bool force);
  void remark(std::int32_t colour);
  void placeMark(std::size_t i, Index cell);
  std::int32_t* slotOf(Index c);
  void reslot();
  void syncMarkSize();
  void syncFindControl();
  void syncMarkers();
  void syncRings();
  engine::GameObject* ui() const;

  // marks
  engine::ObjectRef markLayer_;  // in the board container, inside the cells' cached layer
  std::vector<engine::ComponentRef<engine::TextureWidget>> marks_;
  std::vector<Index> markCells_;  // the cell under marks_[i]; open cells of markColour_
  std::vector<std::int32_t> markSlot_;  // by cell (x * height + y): its index in markCells_, or -1
  int slotH_ = 0;
  std::int32_t markColour_ = -1;
  std::int32_t markCount_ = -1;  // checkCnt of markColour_ when the marks were last brought in line
  std::shared_ptr<engine::Texture> markTex_;
  int markPx_ = 0;

  // find
  engine::ObjectRef findBtn_;
  std::vector<Index> found_;  // cells this run of finds has shown
  std::int32_t foundColour_ = -1, foundCount_ = -1;

  // edge markers
  std::vector<engine::ObjectRef> markers_;
  std::vector<Index> offscreen_;

  // rings
  std::vector<engine::ObjectRef> ringButtons_;  // the palette buttons the rings were made for
  std::vector<engine::ComponentRef<engine::TextureWidget>> rings_;
  std::vector<std::int32_t> ringTotals_;
  std::vector<float> ringDrawn_;
  std::vector<int> ringQuantum_;  // the arc step each ring's texture shows
};

}  // namespace game
