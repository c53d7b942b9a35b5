#pragma once
// Small textures the board's aids draw at run time (the atlas stays as it is): the mark of the
// chosen colour's open cells, a palette button's progress ring, the edge marker's arrow and the
// find control's icon. All are white (or white and grey) on transparent, so a widget's tint gives
// them their colour; edges are anti-aliased by coverage.
#include <memory>
#include <utility>

#include "engine/core/math.h"
#include "engine/gfx/texture.h"

namespace game::board_sprites {

// `t` as a shared texture drawn smoothly (not point filtered), for the widgets that show it.
inline std::shared_ptr<engine::Texture> smooth(engine::Texture t) {
  auto p = std::make_shared<engine::Texture>(std::move(t));
  p->pointFilter = false;
  return p;
}

// The mark over one open cell, `px` pixels square (the cell's size on screen): a solid frame
// around a soft shade, light enough for the digit and any wrong paint to show through; on cells
// too small for a digit, a stronger shade alone.
engine::Texture cellMark(int px);
// The opacity of that stronger shade, at levels of kFarMarkLevel and below. A digit drawn over it
// takes the ink that reads on the shade (markedInk), not the one that read on the bare cell.
inline constexpr float kFarMarkShade = 0.72f;
inline constexpr int kFarMarkLevel = 12;

// The flag of a wrongly painted cell is a triangle in its upper right corner (the tile's own
// detail), clear of the digit and of the colour symbol in the upper left; its legs are this share
// of the cell's side.
inline constexpr float kWrongFlagLeg = 0.36f;

// A ring of `px` pixels across, lying on the rim of a round button: a faint full track, and
// from twelve o'clock clockwise a solid arc over `progress` (0..1) of the turn.
engine::Texture progressRing(int px, float progress);

// A plain disc `px` across, and a ring of it from `inner` to the rim (shares of the radius).
engine::Texture disc(int px);
engine::Texture ring(int px, float inner);

// A round badge `px` across with an arrow pointing right (+x): rotate the widget to aim it.
engine::Texture edgeArrow(int px);

// A magnifier over a target dot, `px` across: the find-the-next-cell control.
engine::Texture findIcon(int px);

// A round control `px` across with a curved arrow turning back over the top to the left (undo),
// or mirrored (`redo`).
engine::Texture undoArrow(int px, bool redo);

// The on-screen size levels at which cell marks are drawn: the level at or above `px`.
int markLevel(float px);

// Ink for a mark or ring over a surface of colour `under` (its alpha over the board's light page):
// of `dark` and `light`, the one of higher contrast, as the eye measures it.
engine::Color contrastInk(const engine::Color& under, const engine::Color& dark, const engine::Color& light);
// Of `dark` and `light`, the one of higher contrast over the opaque colour `shown`.
engine::Color betterInk(const engine::Color& shown, const engine::Color& dark, const engine::Color& light);
// The same between the board's near-black ink and white.
engine::Color contrastInk(const engine::Color& under);
// A cell's digit ink under a mark of colour `mark` drawn at level `px` over a tile tinted `tint`
// (its alpha over the page): of `dark` and `light`, the one that reads on the two together.
engine::Color markedInk(const engine::Color& tint, const engine::Color& mark, int px, const engine::Color& dark,
                        const engine::Color& light);

}  // namespace game::board_sprites
