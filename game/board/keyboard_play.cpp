// Play without a pointer: the cell cursor (arrows, Return to paint, Return held while moving to
// paint a stroke), Shift + arrows to pan, Tab / Page Up / Page Down through the palette, the item
// and eraser keys, P to pause, and a controller's pan stick. A controller arrives here as these
// keys (engine/platform/sdl_host.h).
#include <cmath>

#include "engine/core/input.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/board/board_aids.h"
#include "game/board/cell_cursor.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"

namespace game {

namespace {
constexpr float kStickPan = 900;  // UI units a second at full deflection, at the current zoom

bool usable(const engine::ObjectRef& button) {
  engine::GameObject* b = button.get();
  if (!b || !b->activeInHierarchy()) return false;
  auto* c = b->getComponent<engine::Collider>();
  return !c || c->enabled();
}
}  // namespace

void LevelManager::stepPalette(int step) {
  const int n = static_cast<int>(palletBtns.size());
  if (n == 0 || penActive()) return;
  int at = selectColor >= 0 && selectColor < n ? selectColor : (step > 0 ? -1 : n);
  for (int tried = 0; tried < n; ++tried) {
    at = ((at + step) % n + n) % n;
    if (!usable(palletBtns[static_cast<std::size_t>(at)]) || checkCnt[static_cast<std::size_t>(at)] <= 0) continue;
    colorBtnClick(palletBtns[static_cast<std::size_t>(at)].get());
    if (layout.paged && at / 10 != pageNum) {
      pageNum = at / 10;
      moveDis = 0;
      colorMoveEnd();  // glides the strip to the page and lights its dot
    }
    return;
  }
}

void LevelManager::keyboardPlay() {
  using engine::Input;
  using engine::Key;
  CellCursor& cursor = CellCursor::of(*this);
  if (Input::getMouseButtonDown(0)) cursor.show(false);

  // Palette: Tab / Shift+Tab, Page Down / Page Up (the controller's shoulders).
  if (Input::getKeyDown(Key::Tab)) stepPalette(Input::shiftDown() ? -1 : 1);
  if (Input::getKeyDown(Key::PageDown)) stepPalette(1);
  if (Input::getKeyDown(Key::PageUp)) stepPalette(-1);

  // Items, eraser, pause: what their buttons do, while their buttons can be pressed.
  if (Input::getKeyDown(Key::M) && usable(magicBtn)) items.magicPenClick();
  if (Input::getKeyDown(Key::B) && usable(bombBtn)) items.bombClick();
  if (Input::getKeyDown(Key::S) && usable(sprayBtn)) items.sprayClick();
  if (Input::getKeyDown(Key::E) && usable(resetPixelBtn)) completion.resetPixel();
  if (Input::getKeyDown(Key::P)) flow.pauseGame();
  if (flow.isPause || items.isUnpick) return;

  // The pan stick, at the zoom's pace.
  if (const engine::Vec2 stick = Input::panAxis(); !(stick == engine::Vec2{0, 0}) && !flow.isRestart)
    if (auto* b = parent.get())
      placeBoard(b->transform.localPosition.xy() - stick * (kStickPan * cameraSize * engine::Time::deltaTime()), 0);

  if (flow.isRestart) {
    // A look at the finished board: Return or Space brings the clear panel back.
    if ((Input::getKeyDown(Key::Return) || Input::getKeyDown(Key::Space)) && usable(showCloseBtn)) completion.hideImg();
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
      if (Input::getKey(Key::Return) && !items.isBomb) {
        const Index c = cursor.cell();
        if (PIXEL* cell = pixels.at(c.x, c.y); cell && selectColor >= 0) paintCell(c, *cell);
      }
    }
  }
  // Space (the controller's X) finds the next open cell: the cursor goes there too.
  if (Input::getKeyDown(Key::Space) && BoardAids::of(*this).findNext()) {
    cursor.place(BoardAids::of(*this).lastFound(), false);  // the find's glide shows it
    cursor.show(true);
  }
  // Return paints the cursor's cell, as a tap there would.
  if (Input::getKeyDown(Key::Return)) {
    cursor.show(true);
    if (!cursor.cell().isCell()) cursor.step(0, 0);
    const Index c = cursor.cell();
    if (selectColor >= 0 && c.isCell()) {
      if (items.isBomb) items.useBomb(c.x, c.y);
      else if (PIXEL* cell = pixels.at(c.x, c.y)) paintCell(c, *cell);
    }
  }
}

}  // namespace game
