// The frame handler: points notice, back key, magic pen clock, then touches turned into palette
// swipes, taps, strokes, pans and pinches; pan and zoom with their limits; desktop keys.
#include <algorithm>
#include <cmath>

#include "engine/core/input.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/ads/house_adverts.h"
#include "game/board/board_aids.h"
#include "game/board/cell_cursor.h"
#include "game/board/colour_cues.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/reward/rb_toast.h"
#include "game/reward/reward_bridge_aes.h"
#include "game/services/audio_manager.h"
#include "game/services/screen_shape.h"
#include "game/state/vars.h"

namespace game {

namespace {

constexpr float kPanDistance = 15;
constexpr float kHoldSeconds = 0.15f;
constexpr float kZoomRatio = 1.25f;     // one zoom step: a quarter larger or smaller
constexpr float kZoomSeconds = 0.2f;
constexpr float kGlideSeconds = 0.45f;
constexpr float kTappableCell = 56;     // UI units a found cell is shown at, at least
constexpr float kArrowPan = 120;        // UI units an arrow key moves the view

engine::Vec3 vec3(engine::Vec2 v) { return {v.x, v.y, 0}; }

}  // namespace

bool LevelManager::clipToArea(engine::Vec2& a, engine::Vec2& b) const {
  // Liang-Barsky against the area (portrait: only its lower edge, the palette's top).
  float t0 = 0, t1 = 1;
  const engine::Vec2 d = b - a;
  auto edge = [&](float p, float q) {
    if (p == 0) return q >= 0;
    const float r = q / p;
    if (p < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    return t0 <= t1;
  };
  bool in = edge(-d.y, a.y - layout.areaMin.y);
  if (layout.wide)
    in = in && edge(d.y, layout.areaMax.y - a.y) && edge(-d.x, a.x - layout.areaMin.x) && edge(d.x, layout.areaMax.x - a.x);
  if (!in) return false;
  const engine::Vec2 a0 = a;
  a = a0 + d * t0;
  b = a0 + d * t1;
  return true;
}

engine::Vec2 LevelManager::screenToUi(engine::Vec2 px) {
  const int W = engine::Screen::width(), H = engine::Screen::height();
  const float wid = Vars::screenWid > 0 ? Vars::screenWid : 1.f;
  return {(px.x - static_cast<float>(W / 2)) * (wid * 720.f / static_cast<float>(W)),
          (px.y - static_cast<float>(H / 2)) * (1280.f / static_cast<float>(H))};
}

void LevelManager::setButtonActive(const engine::ObjectRef& button, bool on) {
  engine::GameObject* b = button.get();
  if (!b) return;
  if (auto* s = b->getComponent<engine::Widget>()) s->setAlpha(on ? 1.f : 0.5f);
  if (auto* c = b->getComponent<engine::Collider>()) c->setEnabled(on);
}

std::string_view LevelManager::backKeyAction() const {
  if (flow.isreview) return "reviewNoClick";
  if (shop.isShopOpen) return "closeShopPanel";
  if (items.isUnpick) return "unpickCancel";
  if (items.isBomb) return "bombClick";
  if (flow.isRestart) return "backToMenu";
  if (flow.isPause) return "resumeGame";
  return "pauseGame";
}

void LevelManager::update() {
  using engine::Input;
  // 0. A new window shape: lay the screen out again before anything reads a position.
  if (const float w = screenWidth(); w != layout.width) applyLayout(w);
  // 1. Points notice.
  if (auto* rb = RewardBridgeAES::Instance(); rb && rb->GetRBState() == RewardBridgeAES::STATE_TOAST) {
    const std::int32_t point = rb->GetRealRbPoint();
    const std::int32_t over = rb->GetRBOver();
    rb->ClearState();
    if (auto* t = rbToast.get())
      if (auto* toast = t->getComponent<RBToast>()) toast->StartRBTost(point, over);
  }

  // 2. Back key.
  if (Input::getKeyDown(engine::Key::Back) && !advertHoldsBackKey()) callHandler(std::string(backKeyAction()));

  // 3. Panels that stop play. The board's marks follow the selection whatever set it.
  BoardAids& aids = BoardAids::of(*this);
  ColourCues::of(*this).sync();
  if (flow.isPause || items.isUnpick) {
    aids.sync();
    CellCursor::of(*this).sync();
    return;
  }

  // 4. Magic pen clock.
  if (items.magicTime > 0) {
    items.magicTime -= engine::Time::deltaTime();
    items.checkMagicTime();
    if (items.magicTime <= 0) {
      items.magicTime = 0;
      items.magicCancel();
    }
  }

  desktopKeys();

  // 5. Press.
  if (Input::getMouseButtonDown(0)) {
    // A press right after a release (no frame without a touch in between) is still a new gesture:
    // nothing of the last one may carry over.
    resetGesture();
    const engine::Vec2 p = screenToUi(Input::mousePosition());
    if (layout.inPalette(p) && layout.paged) {
      palette.isColorDrag = true;
      palette.startColorDrag = p;
    } else if (layout.inPalette(p)) {
      uiPress_ = true;  // every colour shows: nothing to swipe, and the board is not under it
    } else {
      // A press on an on-screen control (zoom, eraser, pause...) is the control's, not the board's.
      uiPress_ = engine::UiInput::pointerOverUi();
    }
  }

  // 6. Hold.
  if (Input::getMouseButton(0)) {
    touch1 = screenToUi(Input::mousePosition());
    const int touches = Input::touchCount();
    if (palette.isColorDrag) {
      palette.colorMove(touch1);
    } else if (touches <= 1) {
      if (!uiPress_) {
        if (!gestureStarted_) {
          gestureStarted_ = true;
          if (auto* b = parent.get()) targetStartPos = b->transform.localPosition.xy();
          curPixel = getPixel(touch1);
        }
        touchMove(touch1);
      }
    } else if (touches == 2) {
      pressTime = 0;
      isMove = false;
      isDrag = false;
      zoom();
    }
  }

  // 7. Secondary pointer marker.
  if (Input::getMouseButton(1) && !palette.isColorDrag) {
    touch2 = screenToUi(Input::mousePosition());
    if (auto* m = point2.get()) m->transform.localPosition = vec3(touch2);
  }

  // 8. Tap.
  if (Input::getMouseButtonUp(0) && Input::touchCount() <= 1 && !flow.isRestart && !isMove && !isZoom && !palette.isColorDrag &&
      !uiPress_ && selectColor >= 0 && curPixel.isCell()) {
    if (items.isBomb) {
      items.useBomb(curPixel.x, curPixel.y);
    } else if (PIXEL* cell = pixels.at(curPixel.x, curPixel.y)) {
      paintCell(curPixel, *cell);
    }
  }

  // 9. Gesture end. The mouse's release frame still counts one touch, so this runs the frame after,
  // for a mouse as for fingers.
  if (Input::touchCount() == 0) resetGesture();
  aids.sync();
  CellCursor::of(*this).sync();
}

void LevelManager::resetGesture() {
  startPos = targetStartPos = touch1 = touch2 = {0, 0};
  if (auto* m = point2.get()) m->transform.localPosition = {0, -1000, 0};
  isZoom = isMove = isDrag = false;
  if (palette.isColorDrag) {
    palette.colorMoveEnd();
    palette.isColorDrag = false;
  }
  pressTime = startDis = startSize = 0;
  gestureStarted_ = touchMoveStarted_ = uiPress_ = false;
}

void LevelManager::desktopKeys() {
  using engine::Input;
  auto& in = engine::Engine::current().input();
  if (const float wheel = in.wheelDelta(); wheel != 0) {
    const engine::Vec2 at = screenToUi(in.wheelPosition());
    // One step a frame, about the board point under the pointer.
    if (layout.onBoardArea(at) && !engine::UiInput::hitTest(in.wheelPosition())) zoomStep(wheel > 0 ? 1 : -1, at);
  }
  // A dialog up (or closed by a key this frame) has the keys.
  if (auto* f = engine::Focus::current(); f && f->takesKeys()) return;
  if (Input::getKeyDown(engine::Key::Home)) zoomReset();
  // With the cell cursor in use the keys zoom about it, as the wheel does about the pointer.
  CellCursor& cursor = CellCursor::of(*this);
  const engine::Vec2 about = cursor.shown() ? cursor.uiCentre() : engine::Vec2{0, 0};
  if (Input::getKeyDown(engine::Key::Plus)) zoomStep(1, about);
  if (Input::getKeyDown(engine::Key::Minus)) zoomStep(-1, about);
  // Shift + an arrow shows more of the board on its side: the board moves the other way. The
  // arrows alone move the cell cursor (keyboardPlay).
  engine::Vec2 pan;
  if (Input::shiftDown()) {
    if (Input::getKeyDown(engine::Key::Left)) pan.x += kArrowPan;
    if (Input::getKeyDown(engine::Key::Right)) pan.x -= kArrowPan;
    if (Input::getKeyDown(engine::Key::Up)) pan.y -= kArrowPan;
    if (Input::getKeyDown(engine::Key::Down)) pan.y += kArrowPan;
  }
  if (!(pan == engine::Vec2{0, 0}) && !flow.isRestart)
    if (auto* b = parent.get()) placeBoard(b->transform.localPosition.xy() + pan * cameraSize, kZoomSeconds);
  for (int d = 0; d <= 9; ++d) {
    if (!Input::getKeyDown(static_cast<engine::Key>(static_cast<int>(engine::Key::Digit0) + d))) continue;
    const int slot = d == 0 ? 9 : d - 1;
    const std::size_t i = static_cast<std::size_t>(palette.pageNum * 10 + slot);
    if (i >= palette.palletBtns.size()) continue;
    engine::GameObject* b = palette.palletBtns[i].get();
    auto* c = b ? b->getComponent<engine::Collider>() : nullptr;
    if (b && (!c || c->enabled())) palette.colorBtnClick(b);  // a finished colour's button no longer reacts
  }
  keyboardPlay();
}

Index LevelManager::getPixel(engine::Vec2 _f) const {
  if (!layout.onBoardArea(_f) || pixelSize <= 0) return {-1, -1};
  engine::Vec2 board;
  if (auto* b = parent.get()) board = b->transform.localPosition.xy();
  const engine::Vec2 p = _f * cameraSize - board;
  const int x = static_cast<int>(p.x / pixelSize);
  const int y = static_cast<int>(p.y / pixelSize);
  if (x < 0 || y < 0 || x > pixels.width() - 1 || y > pixels.height() - 1) return {-1, -1};
  return {x, y};
}

void LevelManager::paintCell(Index at, PIXEL& cell) {
  if (selectColor == 100) {
    cell.reset();
  } else if (selectColor == 99) {
    cell.setColor(cell.color);
  } else if (selectColor >= 0 && selectColor < static_cast<int>(Vars::pickColor.size())) {
    cell.setColor(Vars::pickColor[static_cast<std::size_t>(selectColor)]);
  }
  if (cell.correct) BoardAids::of(*this).cellPainted(at);
}

void LevelManager::touchMove(engine::Vec2 f) {
  if (!layout.onBoardArea(f)) return;
  if (!touchMoveStarted_) {
    touchMoveStarted_ = true;
    startPos = f;
  } else {
    if ((f - startPos).length() > kPanDistance && !isDrag) {
      pressTime = 0;
      isMove = true;
    }
    if (!flow.isRestart && !isMove) {
      pressTime += engine::Time::deltaTime();
      if (pressTime > kHoldSeconds && !isDrag && selectColor >= 0 && !items.isBomb) {
        isDrag = true;
        lastStroke_ = f;
        curPixel = getPixel(f);
        if (PIXEL* cell = curPixel.isCell() ? pixels.at(curPixel.x, curPixel.y) : nullptr) paintCell(curPixel, *cell);
      }
    }
  }
  if (isMove) move(targetStartPos - (startPos - f) * cameraSize);
  if (!isDrag) return;
  strokeTo(f);
}

// Enters, in order, every cell the pointer crossed since the last sample: a fast drag moves many
// cells between two frames, and each of them is part of the stroke.
void LevelManager::strokeTo(engine::Vec2 f) {
  auto enter = [this](Index p) {
    if (p == curPixel) return;
    curPixel = p;
    if (!p.isCell()) return;
    PIXEL* cell = pixels.at(p.x, p.y);
    if (!cell) return;
    if (selectColor == 100) {
      cell->reset();
      return;
    }
    if (selectColor < 0) return;
    paintCell(p, *cell);
  };

  engine::Vec2 a = lastStroke_, b = f;
  lastStroke_ = f;
  // Only the part of the segment inside the board area counts.
  if (!clipToArea(a, b)) return;

  // Grid traversal in cell units (each visited cell once, in the order the segment crosses them).
  if (pixelSize > 0 && !(a == b)) {
    engine::Vec2 board;
    if (auto* o = parent.get()) board = o->transform.localPosition.xy();
    const engine::Vec2 ca = (a * cameraSize - board) * (1.f / pixelSize);
    const engine::Vec2 cb = (b * cameraSize - board) * (1.f / pixelSize);
    int x = static_cast<int>(std::floor(ca.x)), y = static_cast<int>(std::floor(ca.y));
    const int ex = static_cast<int>(std::floor(cb.x)), ey = static_cast<int>(std::floor(cb.y));
    const float dx = cb.x - ca.x, dy = cb.y - ca.y;
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const float tdx = dx != 0 ? std::abs(1.f / dx) : INFINITY;
    const float tdy = dy != 0 ? std::abs(1.f / dy) : INFINITY;
    float tmx = dx != 0 ? (sx > 0 ? (std::floor(ca.x) + 1 - ca.x) : (ca.x - std::floor(ca.x))) * tdx : INFINITY;
    float tmy = dy != 0 ? (sy > 0 ? (std::floor(ca.y) + 1 - ca.y) : (ca.y - std::floor(ca.y))) * tdy : INFINITY;
    auto asIndex = [this](int cx, int cy) {
      return pixels.contains(cx, cy) ? Index{cx, cy} : Index{-1, -1};
    };
    const int limit = std::abs(ex - x) + std::abs(ey - y);
    for (int step = 0; step < limit && !(x == ex && y == ey); ++step) {
      if (tmx < tmy) {
        x += sx;
        tmx += tdx;
      } else {
        y += sy;
        tmy += tdy;
      }
      if (x == ex && y == ey) break;  // the end cell is entered below, by the same rule as a still finger
      enter(asIndex(x, y));
    }
  }
  enter(getPixel(f));
}

void LevelManager::move(engine::Vec2 pos) {
  if (isZoom || flow.isRestart) return;
  placeBoard(pos, 0);
}

void LevelManager::placeBoard(engine::Vec2 pos, float seconds) {
  // The board point under the layout's anchor stays on the board.
  const engine::Vec2 k = layout.anchor * cameraSize;
  const engine::Vec3 at{std::clamp(pos.x, k.x - 2 * canvasSizeX, k.x), std::clamp(pos.y, k.y - 2 * canvasSizeY, k.y), 0};
  for (engine::GameObject* o : {parent.get(), img.get() ? &img->gameObject() : nullptr}) {
    if (!o) continue;
    if (seconds > 0) {
      engine::TweenPosition::begin(*o, seconds, at);
    } else {
      engine::TweenPosition::stop(*o);
      o->transform.localPosition = at;
    }
  }
}

namespace {
void setBackdropAlpha(engine::TextureWidget* img, float a) {
  if (img) img->setAlpha(std::max(0.f, a));
}
}  // namespace

void LevelManager::updateZoomButtons() {
  setButtonActive(zoomInBtn, cameraSize > pixelSize / 100.f);
  setButtonActive(zoomOutBtn, cameraSize < 1);
}

void LevelManager::zoom() {
  isZoom = true;
  isMove = false;
  isDrag = false;
  if (engine::Input::touchCount() < 2) return;
  const engine::Vec2 a = engine::Input::getTouch(0).position, b = engine::Input::getTouch(1).position;
  const float d = (a - b).length();
  const engine::Vec2 mid = screenToUi((a + b) * 0.5f);
  engine::Vec2 board;
  if (auto* o = parent.get()) board = o->transform.localPosition.xy();
  if (startSize == 0) {
    startSize = cameraSize;
    pinchLocal_ = mid * cameraSize - board;
  }
  if (startDis == 0) startDis = d;
  // Fingers twice as far apart show the board twice as large.
  const float closest = pixelSize / 100.f;
  cameraSize = d > 0 ? std::clamp(startSize * startDis / d, closest, 1.f) : startSize;
  updateZoomButtons();
  if (auto* c = cam.get()) {
    engine::TweenCameraSize::stop(c->gameObject());
    c->orthographicSize = cameraSize;
  }
  // The board point first under the fingers' centre stays under it, as the fingers move too.
  placeBoard(mid * cameraSize - pinchLocal_, 0);
  setBackdropAlpha(img.get(), cameraSize - 0.6f);
}

void LevelManager::zoomStep(int steps, engine::Vec2 at) {
  const float closest = pixelSize / 100.f;
  const float target = std::clamp(cameraSize * std::pow(kZoomRatio, static_cast<float>(-steps)), closest, 1.f);
  if (target == cameraSize || steps == 0) return;
  playSound("snd_btn");
  auto* c = cam.get();
  const float shown = c ? static_cast<float>(c->orthographicSize) : cameraSize;
  cameraSize = target;
  updateZoomButtons();
  // Camera and board glide together with the same easing, so the board point under `at` stays
  // under it all the way. About the view's own centre the board need not move at all.
  if (c) engine::TweenCameraSize::begin(c->gameObject(), kZoomSeconds, cameraSize);
  if (!(at == engine::Vec2{0, 0}))
    if (auto* b = parent.get()) placeBoard(b->transform.localPosition.xy() + at * (cameraSize - shown), kZoomSeconds);
  setBackdropAlpha(img.get(), cameraSize - 0.6f);
}

void LevelManager::zoomIn() { zoomStep(1, layout.anchor); }

void LevelManager::zoomOut() { zoomStep(-1, layout.anchor); }

void LevelManager::glideTo(Index c) {
  if (!c.isCell() || pixelSize <= 0 || flow.isRestart) return;
  playSound("snd_btn");
  const float closest = pixelSize / 100.f;
  cameraSize = std::max(closest, std::min(cameraSize, pixelSize / kTappableCell));
  updateZoomButtons();
  if (auto* k = cam.get()) engine::TweenCameraSize::begin(k->gameObject(), kGlideSeconds, cameraSize);
  const engine::Vec2 centre{(static_cast<float>(c.x) + 0.5f) * pixelSize, (static_cast<float>(c.y) + 0.5f) * pixelSize};
  placeBoard(layout.viewCentre * cameraSize - centre, kGlideSeconds);
  setBackdropAlpha(img.get(), cameraSize - 0.6f);
}

void LevelManager::zoomReset() {
  setButtonActive(zoomInBtn, true);
  setButtonActive(zoomOutBtn, true);
  playSound("snd_btn");
  const engine::Vec3 home = homePosition();
  if (auto* b = parent.get()) engine::TweenPosition::begin(*b, 0.3f, home);
  if (auto* b = img.get()) engine::TweenPosition::begin(b->gameObject(), 0.3f, home);
  cameraSize = 1;
  setBackdropAlpha(img.get(), 1.f - 0.6f);
  if (auto* c = cam.get()) engine::TweenCameraSize::begin(c->gameObject(), 0.3f, 1);
  setButtonActive(zoomOutBtn, false);
}

void LevelManager::touchReset() {
  flow.isPause = false;
  flow.isRestart = false;
}

void LevelManager::clearTouchState() {
  startPos = targetStartPos = touch1 = touch2 = {0, 0};
  if (auto* m = point2.get()) m->transform.localPosition = {0, -1000, 0};
  pressTime = 0;
  isMove = isDrag = false;
  startDis = startSize = 0;
}

}  // namespace game
