// Play without a pointer: the cell cursor (arrows, Return to paint, Return held while moving to
// paint a stroke), Shift + arrows to pan, Tab / Page Up / Page Down through the palette, the item
// and eraser keys, G for the shop, undo and redo, P to pause, and a controller's pan stick. A
// controller arrives here as these keys (engine/platform/sdl_host.h).
#include <cmath>

#include "engine/core/input.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/board/board_aids.h"
#include "game/board/cell_cursor.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"

namespace game {

namespace {
constexpr float kStickPan = 900;  // UI units a second at full deflection, at the current zoom

}  // namespace

void BoardInput::keyboardPlay() {
  using engine::Input;
  using engine::Key;
  CellCursor& cursor = CellCursor::of(lm_);
  if (Input::getMouseButtonDown(0)) cursor.show(false);

  // Palette: Tab / Shift+Tab, Page Down / Page Up (the controller's shoulders).
  if (Input::getKeyDown(Key::Tab)) lm_.palette.stepPalette(Input::shiftDown() ? -1 : 1);
  if (Input::getKeyDown(Key::PageDown)) lm_.palette.stepPalette(1);
  if (Input::getKeyDown(Key::PageUp)) lm_.palette.stepPalette(-1);

  // Items, eraser, pause: what their buttons do, while their buttons can be pressed.
  if (Input::getKeyDown(Key::M) && usable(lm_.magicBtn)) lm_.items.magicPenClick();
  if (Input::getKeyDown(Key::B) && usable(lm_.bombBtn)) lm_.items.bombClick();
  if (Input::getKeyDown(Key::S) && usable(lm_.sprayBtn)) lm_.items.sprayClick();
  if (Input::getKeyDown(Key::E) && usable(lm_.resetPixelBtn)) lm_.completion.resetPixel();
  // G (the controller's left stick pressed) opens the shop, as its button does.
  if (Input::getKeyDown(Key::G) && !lm_.shop.isShopOpen && !lm_.flow.isPause && !lm_.flow.isRestart &&
      !lm_.items.isUnpick && lm_.shopBtnImg && usable(&lm_.shopBtnImg->gameObject()))
    lm_.openShop();
  if (Input::getKeyDown(Key::P)) lm_.flow.pauseGame();
  if (lm_.flow.isPause || lm_.items.isUnpick) return;

  // Undo and redo (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y; the controller's Y, with a shoulder held or
  // Back for redo).
  if (Input::getKeyDown(Key::Undo)) {
    if (Input::getKey(Key::PageUp) || Input::getKey(Key::PageDown)) lm_.undo.redo();
    else lm_.undo.undo();
  }
  if (Input::getKeyDown(Key::Redo)) lm_.undo.redo();

  // The pan stick, at the zoom's pace.
  if (const engine::Vec2 stick = Input::panAxis(); !(stick == engine::Vec2{0, 0}) && !lm_.flow.isRestart)
    if (auto* b = lm_.parent.get())
      placeBoard(b->transform.localPosition.xy() - stick * (kStickPan * lm_.cameraSize * engine::Time::deltaTime()), 0);

  if (lm_.flow.isRestart) {
    // A look at the finished board: Return or Space brings the clear panel back.
    if ((Input::getKeyDown(Key::Return) || Input::getKeyDown(Key::Space)) && usable(lm_.showCloseBtn)) lm_.completion.hideImg();
    return;
  }
  // Arrows move the cursor one cell (Shift + arrows pan, in desktopKeys).
  if (!Input::shiftDown()) {
    int dx = 0, dy = 0;
    if (Input::getKeyDown(Key::Left)) --dx;
    if (Input::getKeyDown(Key::Right)) ++dx;
    if (Input::getKeyDown(Key::Up)) ++dy;
    if (Input::getKeyDown(Key::Down)) --dy;
    if (dx != 0 || dy != 0) {
      cursor.show(true);
      cursor.step(dx, dy);
      // Return held while moving paints every cell the cursor enters.
      if (Input::getKey(Key::Return) && !lm_.items.isBomb) {
        const Index c = cursor.cell();
        if (PIXEL* cell = lm_.pixels.at(c.x, c.y); cell && lm_.selectColor >= 0) paintCell(c, *cell);
      }
    }
  }
  // Space (the controller's X) finds the next open cell: the cursor goes there too.
  if (Input::getKeyDown(Key::Space) && BoardAids::of(lm_).findNext()) {
    cursor.place(BoardAids::of(lm_).lastFound(), false);  // the find's glide shows it
    cursor.show(true);
  }
  // Return paints the cursor's cell, as a tap there would.
  if (Input::getKeyDown(Key::Return)) {
    cursor.show(true);
    if (!cursor.cell().isCell()) cursor.step(0, 0);
    const Index c = cursor.cell();
    if (lm_.selectColor >= 0 && c.isCell()) {
      if (lm_.items.isBomb) lm_.items.useBomb(c.x, c.y);
      else if (PIXEL* cell = lm_.pixels.at(c.x, c.y)) paintCell(c, *cell);
    }
  }
}

}  // namespace game
