/*
 * Turns steps and direct placements into one shared cell index, and draws a frame around that cell
 * in screen pixels. A step goes through place and follow, which pans the board only when the
 * cell's centre has left the allowed area. The frame itself moves only in sync, which also picks a
 * new start cell per board, so a change of cell or visibility shows at the next sync.
 */
#include "game/board/cell_cursor.h"

#include <algorithm>

#include "engine/ui/widget.h"
#include "game/board/pixel.h"
#include "game/board/board.h"
#include "game/state/vars.h"

namespace game {

namespace {
// Where a cursor cell's centre may be, in UI units, before the board glides: inside the board
// area between the bars, clear of the columns of controls at the sides.
constexpr float kFollowX = 230, kFollowTop = 470, kFollowBottom = -300;
constexpr float kFollowSeconds = 0.15f;
constexpr int kCursorCameraDepth = 5;  // above the board (0), under the controls (10)
}  // namespace

CellCursor& CellCursor::of(Board& m) {
  if (auto* c = m.gameObject().getComponent<CellCursor>()) return *c;
  return *m.gameObject().addComponent<CellCursor>();
}

Board* CellCursor::host() const { return gameObject().getComponent<Board>(); }

Index CellCursor::startCell() const {
  Board* m = host();
  if (!m) return {};
  const int w = m->pixels.width(), h = m->pixels.height();
  const int colour = m->selectColor;
  const bool chosen = colour >= 0 && colour < static_cast<int>(Vars::pickColor.size());
  Index any;
  // Rows count upward, so the scan runs from the highest y down to meet the top row first.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      PIXEL* c = m->pixels.at(x, y);
      if (!c) continue;
      // Kept as the fallback: with no matching open cell left, the cursor still lands on the first
      // existing cell.
      if (!any.isCell()) any = {x, y};
      if (!c->correct && (!chosen || colorsMatch(c->color, Vars::pickColor[static_cast<std::size_t>(colour)])))
        return {x, y};
    }
  return any;
}

// Only sets the flag; sync draws or hides the frame.
void CellCursor::show(bool on) { shown_ = on; }

void CellCursor::place(Index c, bool andFollow) {
  Board* m = host();
  if (!m || !m->pixels.contains(c.x, c.y)) return;
  cell_ = c;
  if (andFollow) follow();
}

void CellCursor::step(int dx, int dy) {
  Board* m = host();
  if (!m) return;
  // With no cell yet, the step counts from the start cell, so the first move lands beside it, not
  // on it.
  if (!cell_.isCell()) cell_ = startCell();
  place({std::clamp(cell_.x + dx, 0, m->pixels.width() - 1), std::clamp(cell_.y + dy, 0, m->pixels.height() - 1)});
}

engine::Vec2 CellCursor::uiCentre() const {
  Board* m = host();
  engine::GameObject* board = m ? m->parent.get() : nullptr;
  if (!board || !cell_.isCell() || m->cameraSize <= 0) return {0, 0};
  const engine::Vec2 centre{(static_cast<float>(cell_.x) + 0.5f) * m->pixelSize,
                            (static_cast<float>(cell_.y) + 0.5f) * m->pixelSize};
  // Board units become UI units through the camera size: cell 3 at pixelSize 100 has its centre at
  // 350, and with the board at -150 and cameraSize 2 it lies at (350 - 150) / 2 = 100.
  return (centre + board->transform.localPosition.xy()) * (1.f / m->cameraSize);
}

void CellCursor::follow() {
  Board* m = host();
  engine::GameObject* board = m ? m->parent.get() : nullptr;
  if (!board || m->pixelSize <= 0 || m->complete()) return;
  // Where the cell's centre is on the UI now.
  const engine::Vec2 at = board->transform.localPosition.xy();
  const float cs = m->cameraSize;
  const engine::Vec2 ui = uiCentre();
  // On a wide screen the board area is the layout's, between the tool and palette columns.
  const LevelLayout& l = m->layout;
  const float left = l.wide ? l.markerMin.x : -kFollowX, right = l.wide ? l.markerMax.x : kFollowX;
  const float top = l.wide ? l.markerMax.y : kFollowTop, bottom = l.wide ? l.markerMin.y : kFollowBottom;
  engine::Vec2 shift;
  if (ui.x > right) shift.x = right - ui.x;
  if (ui.x < left) shift.x = left - ui.x;
  if (ui.y > top) shift.y = top - ui.y;
  if (ui.y < bottom) shift.y = bottom - ui.y;
  if (shift == engine::Vec2{0, 0}) return;
  // The shift is in UI units, so it is scaled back to board units. On a narrow layout, a centre at
  // x 260 gives 230 - 260 = -30, and at cameraSize 2 the target lies 60 further left.
  m->panBoardTo(at + shift * cs, kFollowSeconds);
}

void CellCursor::sync() {
  Board* m = host();
  if (!m) return;
  // A board built anew (a new picture, a replay) starts the cursor again.
  if (!m->isStart) {
    // Cleared while the board is not started, so replaying the same picture, whose pointer may be
    // unchanged, still resets the cursor.
    started_ = false;
  } else if (!started_ || Vars::img.get() != board_) {
    started_ = true;
    board_ = Vars::img.get();
    cell_ = startCell();
  }
  engine::GameObject* board = m->parent.get();
  engine::Camera* cam = m->cam.get();
  if (!shown_ || !cell_.isCell() || !board || !cam || m->complete() || m->pixelSize <= 0 ||
      !m->pixels.contains(cell_.x, cell_.y)) {
    if (ring_) ring_->hide();
    return;
  }
  const engine::Affine2 w = board->transform.worldMatrix();
  const float ps = m->pixelSize;
  const engine::Vec2 lo = cam->worldToScreen(w.apply({static_cast<float>(cell_.x) * ps, static_cast<float>(cell_.y) * ps}));
  const engine::Vec2 hi =
      cam->worldToScreen(w.apply({static_cast<float>(cell_.x + 1) * ps, static_cast<float>(cell_.y + 1) * ps}));
  if (!ring_) ring_ = std::make_unique<engine::FocusRing>(engine(), "CellCursor", kCursorCameraDepth, engine::Color{1, 0.74f, 0.1f, 1});
  // Corners are sorted on each axis, so the frame gets its minimum first whichever way screen y
  // runs.
  ring_->show({std::min(lo.x, hi.x), std::min(lo.y, hi.y)}, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)});
}

}  // namespace game
