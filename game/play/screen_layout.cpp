// The game screen laid out for the window's shape (level_layout.h), at start and after a resize.
#include <algorithm>

#include "engine/platform/device.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/board/board_aids.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/services/screen_shape.h"
#include "game/state/storage_notice.h"
#include "game/state/vars.h"

namespace game {

namespace {

// Fits the game screen to a window width: applyLayout works out a new LevelLayout, moves the
// controls and palette to it through put and resize, then refits the board if a picture is loaded.
// BoardInput::update calls it when the width no longer matches layout.width, before it reads any
// touch. The helpers pass over missing objects, so a scene lacking a control is still laid out.
// The board's old view has to be measured before fitBoard and restored after it.
void put(engine::GameObject* o, engine::Vec2 p) {
  if (o) o->transform.localPosition = {p.x, p.y, o->transform.localPosition.z};
}

void put(const engine::ObjectRef& o, engine::Vec2 p) { put(o.get(), p); }

template <class T>
void put(const engine::ComponentRef<T>& c, engine::Vec2 p) {
  if (auto* w = c.get()) put(&w->gameObject(), p);
}

void resize(engine::GameObject* o, engine::Vec2 at, engine::Vec2 size) {
  if (!o) return;
  put(o, at);
  if (auto* s = o->getComponent<engine::Sprite>()) s->setSize(size.x, size.y);
  // A zero width means this shape has no such bar; it comes back on when a later layout gives it a
  // width.
  o->setActive(size.x > 0);
}

}  // namespace

void LevelManager::applyLayout(float width) {
  const LevelLayout old = layout;
  layout = LevelLayout::forWidth(width, static_cast<int>(Vars::pickColor.size()));
  if (const float css = engine::Device::cssPxPerUnit(); layout.paged && css > 0 && engine::Device::touchPrimary()) {
    // Grown for a finger (fitFingers), the find control rises clear of the palette's top row
    // (its buttons 80 across, or a finger's width where that is more).
    const float finger = 44.5f / (css * layout.uiScale);
    const float rowTop = layout.slot(0).y + layout.strip.y + std::max(80.f, finger) / 2;
    layout.find.y = std::max(layout.find.y, rowTop + finger / 2 + 2);
  }
  const LevelLayout& l = layout;
  engine::GameObject* ui = uiPanel.get();
  // The controls and every panel beside them share the scale.
  if (engine::GameObject* uiCam = ui ? ui->transform.parent() : nullptr)
    for (engine::GameObject* o : uiCam->transform.children()) o->transform.localScale = {l.uiScale, l.uiScale, 1};
  auto child = [ui](const char* name) { return ui ? ui->findChild(name) : nullptr; };
  resize(child("topBar"), l.topBarAt, l.topBarSize);
  resize(child("bottomBar"), l.bottomBarAt, l.bottomBarSize);
  resize(child("sideBar"), l.sideBarAt, l.sideBarSize);
  put(titleImg, l.title);
  put(child("pauseBtn"), l.pause);
  put(child("goldIcon"), l.goldIcon);
  put(goldTxt, l.goldTxt);
  put(shopBtnImg, l.shop);
  if (auto* span = ui ? ui->getComponent<StorageNoticeSpan>() : nullptr) span->place(l.notice.x * l.uiScale, l.notice.y * l.uiScale);
  put(magicBtn, l.magic);
  put(bombBtn, l.bomb);
  put(sprayBtn, l.spray);
  put(zoomInBtn, l.zoomIn);
  put(zoomOutBtn, l.zoomOut);
  put(zoomResetBtn, l.zoomReset);
  put(resetPixelBtn, l.eraser);
  undo.place(l);
  put(magicTimer, l.timer);
  put(magicBomb, l.armedBomb);
  put(showCloseBtn, l.closeView);
  if (auto* lock = itemLock.get()) put(lock->findChild("lock"), l.itemLock);
  put(child("countTxt"), l.boxCentre());
  put(mistakeTxt, l.count);
  for (std::size_t i = 0; i < palette.palletBtns.size(); ++i) put(palette.palletBtns[i], l.slot(static_cast<int>(i)));
  if (!l.paged) palette.pageNum = 0;
  put(pallet, l.strip - engine::Vec2{720.f * static_cast<float>(palette.pageNum), 0});
  put(palletPage, l.pageDots);
  if (auto* dots = palletPage.get()) dots->setActive(l.paged && palette.palletPoints.size() >= 2);
  BoardAids::of(*this).relayout();
  // A landscape phone waits for a compact layout of its own: grown in the wide one, its tools
  // would overlap.
  if (!l.wide) fitFingers(ui);
  coverScreen(width);

  if (!Vars::img || pixelSize <= 0) return;
  const engine::Vec2 oldBox = old.boxMax - old.boxMin, newBox = l.boxMax - l.boxMin;
  if (oldBox == newBox && old.viewCentre == l.viewCentre) return;
  // Where the player looks now, in cells, before the board is rescaled.
  engine::GameObject* board = parent.get();
  if (!board) return;
  for (engine::GameObject* o : {board, img.get() ? &img->gameObject() : nullptr})
    if (o) engine::TweenPosition::stop(*o);
  if (auto* c = cam.get()) {
    engine::TweenCameraSize::stop(c->gameObject());
    c->orthographicSize = cameraSize;
  }
  const engine::Vec2 was = board->transform.localPosition.xy();
  const bool atHome = cameraSize == 1 && (was - homePosition().xy()).length() < 0.5f;
  // homePosition() already follows the new layout; compare with where the old one put the board.
  const engine::Vec2 oldHome = old.boxCentre() - engine::Vec2{canvasSizeX, canvasSizeY};
  const bool opening = cameraSize == 1 && (was - oldHome).length() < 0.5f;
  const engine::Vec2 centreCell = (old.viewCentre * cameraSize - was) * (1.f / pixelSize);
  fitBoard();
  if (opening || atHome) {
    input.placeBoard(homePosition().xy(), 0);
  } else {
    input.placeBoard(l.viewCentre * cameraSize - centreCell * pixelSize, 0);
  }
  BoardAids::of(*this).sync(true);
}

}  // namespace game
