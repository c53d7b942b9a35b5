// The board input part of the game screen (board_input.h): the frame handler (points notice, back
// key, magic pen clock, then touches turned into palette swipes, taps, strokes, pans and pinches);
// pan and zoom with their limits; desktop keys.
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
#include "game/services/confirm_panel.h"
#include "game/play/level_manager.h"
#include "game/reward/rb_toast.h"
#include "game/reward/reward_bridge_aes.h"
#include "game/services/audio_manager.h"
#include "game/services/screen_shape.h"
#include "game/services/show_hide.h"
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

bool BoardInput::clipToArea(engine::Vec2& a, engine::Vec2& b) const {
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
  bool in = edge(-d.y, a.y - lm_.layout.areaMin.y);
  if (lm_.layout.wide)
    in = in && edge(d.y, lm_.layout.areaMax.y - a.y) && edge(-d.x, a.x - lm_.layout.areaMin.x) && edge(d.x, lm_.layout.areaMax.x - a.x);
  if (!in) return false;
  const engine::Vec2 a0 = a;
  a = a0 + d * t0;
  b = a0 + d * t1;
  return true;
}

engine::Vec2 BoardInput::screenToUi(engine::Vec2 px) {
  const int W = engine::Screen::width(), H = engine::Screen::height();
  const float wid = Vars::screenWid > 0 ? Vars::screenWid : 1.f;
  return {(px.x - static_cast<float>(W / 2)) * (wid * 720.f / static_cast<float>(W)),
          (px.y - static_cast<float>(H / 2)) * (1280.f / static_cast<float>(H))};
}

std::string_view BoardInput::backKeyAction() const {
  if (ConfirmPanel::shown()) return "restartNo";
  if (lm_.flow.isreview) return "reviewNoClick";
  if (lm_.shop.isShopOpen) return "closeShopPanel";
  if (lm_.items.isUnpick) return "unpickCancel";
  if (lm_.items.isBomb) return "bombClick";
  if (lm_.flow.isRestart) return "backToMenu";
  if (lm_.flow.isPause) return "resumeGame";
  return "pauseGame";
}

void BoardInput::update() {
  using engine::Input;
  // 0. A new window shape: lay the screen out again before anything reads a position.
  if (const float w = screenWidth(); w != lm_.layout.width) lm_.applyLayout(w);
  lm_.undo.sync();
  lm_.clock.tick();
  // 1. Points notice.
  if (auto* rb = RewardBridgeAES::Instance(); rb && rb->GetRBState() == RewardBridgeAES::STATE_TOAST) {
    const std::int32_t point = rb->GetRealRbPoint();
    const std::int32_t over = rb->GetRBOver();
    rb->ClearState();
    if (auto* t = lm_.rbToast.get())
      if (auto* toast = t->getComponent<RBToast>()) toast->StartRBTost(point, over);
  }

  // 2. Back key.
  if (Input::getKeyDown(engine::Key::Back) && !advertHoldsBackKey()) lm_.callHandler(std::string(backKeyAction()));

  // 3. Panels that stop play. The board's marks follow the selection whatever set it.
  BoardAids& aids = BoardAids::of(lm_);
  ColourCues::of(lm_).sync();
  if (lm_.flow.isPause || lm_.items.isUnpick) {
    aids.sync();
    CellCursor::of(lm_).sync();
    return;
  }

  // 4. Magic pen clock.
  if (lm_.items.magicTime > 0) {
    lm_.items.magicTime -= engine::Time::deltaTime();
    lm_.items.checkMagicTime();
    if (lm_.items.magicTime <= 0) {
      lm_.items.magicTime = 0;
      lm_.items.magicCancel();
    }
  }

  desktopKeys();

  // 5. Press.
  if (Input::getMouseButtonDown(0)) {
    // A press right after a release (no frame without a touch in between) is still a new gesture:
    // nothing of the last one may carry over, nor join its undo step.
    resetGesture();
    lm_.undo.close();
    const engine::Vec2 p = screenToUi(Input::mousePosition());
    if (lm_.layout.inPalette(p) && lm_.layout.paged) {
      lm_.palette.isColorDrag = true;
      lm_.palette.startColorDrag = p;
    } else if (lm_.layout.inPalette(p)) {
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
    if (lm_.palette.isColorDrag) {
      lm_.palette.colorMove(touch1);
    } else if (touches <= 1) {
      // The finger left of a pinch neither pans nor strokes: the gesture ends with its last finger.
      if (!uiPress_ && !pinchHeld_) {
        if (!gestureStarted_) {
          gestureStarted_ = true;
          if (auto* b = lm_.parent.get()) targetStartPos = b->transform.localPosition.xy();
          curPixel = getPixel(touch1);
        }
        touchMove(touch1);
      }
    } else if (touches == 2) {
      pinchHeld_ = true;
      pressTime = 0;
      isMove = false;
      isDrag = false;
      zoom();
    }
  }

  // 7. Secondary pointer marker.
  if (Input::getMouseButton(1) && !lm_.palette.isColorDrag) {
    touch2 = screenToUi(Input::mousePosition());
    if (auto* m = lm_.point2.get()) m->transform.localPosition = vec3(touch2);
  }

  // 8. Tap.
  if (Input::getMouseButtonUp(0) && Input::touchCount() <= 1 && !pinchHeld_ && !lm_.flow.isRestart && !isMove && !isZoom && !lm_.palette.isColorDrag &&
      !uiPress_ && lm_.selectColor >= 0 && curPixel.isCell()) {
    if (lm_.items.isBomb) {
      lm_.items.useBomb(curPixel.x, curPixel.y);
    } else if (PIXEL* cell = lm_.pixels.at(curPixel.x, curPixel.y)) {
      paintCell(curPixel, *cell);
    }
  }

  // 9. Gesture end. The mouse's release frame still counts one touch, so this runs the frame after,
  // for a mouse as for fingers.
  if (Input::touchCount() == 0) {
    resetGesture();
    pinchHeld_ = false;
  }
  // An undo step ends with its gesture, or with the Return held for a cursor stroke.
  if (Input::touchCount() == 0 && !Input::getKey(engine::Key::Return)) lm_.undo.close();
  aids.sync();
  CellCursor::of(lm_).sync();
}

void BoardInput::resetGesture() {
  startPos = targetStartPos = touch1 = touch2 = {0, 0};
  if (auto* m = lm_.point2.get()) m->transform.localPosition = {0, -1000, 0};
  isZoom = isMove = isDrag = false;
  if (lm_.palette.isColorDrag) {
    lm_.palette.colorMoveEnd();
    lm_.palette.isColorDrag = false;
  }
  pressTime = startDis = startSize = 0;
  gestureStarted_ = touchMoveStarted_ = uiPress_ = false;
}

void BoardInput::desktopKeys() {
  using engine::Input;
  auto& in = engine::Engine::current().input();
  if (const float wheel = in.wheelDelta(); wheel != 0) {
    const engine::Vec2 at = screenToUi(in.wheelPosition());
    // One step a frame, about the board point under the pointer.
    if (lm_.layout.onBoardArea(at) && !engine::UiInput::hitTest(in.wheelPosition())) zoomStep(wheel > 0 ? 1 : -1, at);
  }
  // A dialog up (or closed by a key this frame) has the keys.
  if (auto* f = engine::Focus::current(); f && f->takesKeys()) return;
  if (Input::getKeyDown(engine::Key::Home)) zoomReset();
  // With the cell cursor in use the keys zoom about it, as the wheel does about the pointer.
  CellCursor& cursor = CellCursor::of(lm_);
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
  if (!(pan == engine::Vec2{0, 0}) && !lm_.flow.isRestart)
    if (auto* b = lm_.parent.get()) placeBoard(b->transform.localPosition.xy() + pan * lm_.cameraSize, kZoomSeconds);
  for (int d = 0; d <= 9; ++d) {
    if (!Input::getKeyDown(static_cast<engine::Key>(static_cast<int>(engine::Key::Digit0) + d))) continue;
    const int slot = d == 0 ? 9 : d - 1;
    const std::size_t i = static_cast<std::size_t>(lm_.palette.pageNum * 10 + slot);
    if (i >= lm_.palette.palletBtns.size()) continue;
    engine::GameObject* b = lm_.palette.palletBtns[i].get();
    auto* c = b ? b->getComponent<engine::Collider>() : nullptr;
    if (b && (!c || c->enabled())) lm_.palette.colorBtnClick(b);  // a finished colour's button no longer reacts
  }
  keyboardPlay();
}

Index BoardInput::getPixel(engine::Vec2 _f) const {
  if (!lm_.layout.onBoardArea(_f) || lm_.pixelSize <= 0) return {-1, -1};
  engine::Vec2 board;
  if (auto* b = lm_.parent.get()) board = b->transform.localPosition.xy();
  const engine::Vec2 p = _f * lm_.cameraSize - board;
  const int x = static_cast<int>(p.x / lm_.pixelSize);
  const int y = static_cast<int>(p.y / lm_.pixelSize);
  if (x < 0 || y < 0 || x > lm_.pixels.width() - 1 || y > lm_.pixels.height() - 1) return {-1, -1};
  return {x, y};
}

void BoardInput::paintCell(Index at, PIXEL& cell) {
  lm_.undo.note(cell);
  if (lm_.selectColor == 100) {
    cell.reset();
  } else if (lm_.selectColor == 99) {
    cell.setColor(cell.color);
  } else if (lm_.selectColor >= 0 && lm_.selectColor < static_cast<int>(Vars::pickColor.size())) {
    cell.setColor(Vars::pickColor[static_cast<std::size_t>(lm_.selectColor)]);
  }
  if (cell.correct) BoardAids::of(lm_).cellPainted(at);
}

void BoardInput::touchMove(engine::Vec2 f) {
  if (!lm_.layout.onBoardArea(f)) return;
  if (!touchMoveStarted_) {
    touchMoveStarted_ = true;
    startPos = f;
  } else {
    if ((f - startPos).length() > kPanDistance && !isDrag) {
      pressTime = 0;
      isMove = true;
    }
    if (!lm_.flow.isRestart && !isMove) {
      pressTime += engine::Time::deltaTime();
      if (pressTime > kHoldSeconds && !isDrag && lm_.selectColor >= 0 && !lm_.items.isBomb) {
        isDrag = true;
        lastStroke_ = f;
        curPixel = getPixel(f);
        if (PIXEL* cell = curPixel.isCell() ? lm_.pixels.at(curPixel.x, curPixel.y) : nullptr) paintCell(curPixel, *cell);
      }
    }
  }
  if (isMove) move(targetStartPos - (startPos - f) * lm_.cameraSize);
  if (!isDrag) return;
  strokeTo(f);
}

// Enters, in order, every cell the pointer crossed since the last sample: a fast drag moves many
// cells between two frames, and each of them is part of the stroke.
void BoardInput::strokeTo(engine::Vec2 f) {
  auto enter = [this](Index p) {
    if (p == curPixel) return;
    curPixel = p;
    if (!p.isCell()) return;
    PIXEL* cell = lm_.pixels.at(p.x, p.y);
    if (!cell) return;
    if (lm_.selectColor == 100) {
      lm_.undo.note(*cell);
      cell->reset();
      return;
    }
    if (lm_.selectColor < 0) return;
    paintCell(p, *cell);
  };

  engine::Vec2 a = lastStroke_, b = f;
  lastStroke_ = f;
  // Only the part of the segment inside the board area counts.
  if (!clipToArea(a, b)) return;

  // Grid traversal in cell units (each visited cell once, in the order the segment crosses them).
  if (lm_.pixelSize > 0 && !(a == b)) {
    engine::Vec2 board;
    if (auto* o = lm_.parent.get()) board = o->transform.localPosition.xy();
    const engine::Vec2 ca = (a * lm_.cameraSize - board) * (1.f / lm_.pixelSize);
    const engine::Vec2 cb = (b * lm_.cameraSize - board) * (1.f / lm_.pixelSize);
    int x = static_cast<int>(std::floor(ca.x)), y = static_cast<int>(std::floor(ca.y));
    const int ex = static_cast<int>(std::floor(cb.x)), ey = static_cast<int>(std::floor(cb.y));
    const float dx = cb.x - ca.x, dy = cb.y - ca.y;
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const float tdx = dx != 0 ? std::abs(1.f / dx) : INFINITY;
    const float tdy = dy != 0 ? std::abs(1.f / dy) : INFINITY;
    float tmx = dx != 0 ? (sx > 0 ? (std::floor(ca.x) + 1 - ca.x) : (ca.x - std::floor(ca.x))) * tdx : INFINITY;
    float tmy = dy != 0 ? (sy > 0 ? (std::floor(ca.y) + 1 - ca.y) : (ca.y - std::floor(ca.y))) * tdy : INFINITY;
    auto asIndex = [this](int cx, int cy) {
      return lm_.pixels.contains(cx, cy) ? Index{cx, cy} : Index{-1, -1};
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

void BoardInput::move(engine::Vec2 pos) {
  if (isZoom || lm_.flow.isRestart) return;
  placeBoard(pos, 0);
}

void BoardInput::placeBoard(engine::Vec2 pos, float seconds) {
  // The board point under the layout's anchor stays on the board.
  const engine::Vec2 k = lm_.layout.anchor * lm_.cameraSize;
  const engine::Vec3 at{std::clamp(pos.x, k.x - 2 * lm_.canvasSizeX, k.x), std::clamp(pos.y, k.y - 2 * lm_.canvasSizeY, k.y), 0};
  for (engine::GameObject* o : {lm_.parent.get(), lm_.img.get() ? &lm_.img->gameObject() : nullptr}) {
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

void BoardInput::updateZoomButtons() {
  setButtonActive(lm_.zoomInBtn, lm_.cameraSize > lm_.pixelSize / 100.f);
  setButtonActive(lm_.zoomOutBtn, lm_.cameraSize < 1);
}

void BoardInput::zoom() {
  isZoom = true;
  isMove = false;
  isDrag = false;
  if (engine::Input::touchCount() < 2) return;
  const engine::Vec2 a = engine::Input::getTouch(0).position, b = engine::Input::getTouch(1).position;
  const float d = (a - b).length();
  const engine::Vec2 mid = screenToUi((a + b) * 0.5f);
  engine::Vec2 board;
  if (auto* o = lm_.parent.get()) board = o->transform.localPosition.xy();
  if (startSize == 0) {
    startSize = lm_.cameraSize;
    pinchLocal_ = mid * lm_.cameraSize - board;
  }
  if (startDis == 0) startDis = d;
  // Fingers twice as far apart show the board twice as large.
  const float closest = lm_.pixelSize / 100.f;
  lm_.cameraSize = d > 0 ? std::clamp(startSize * startDis / d, closest, 1.f) : startSize;
  updateZoomButtons();
  if (auto* c = lm_.cam.get()) {
    engine::TweenCameraSize::stop(c->gameObject());
    c->orthographicSize = lm_.cameraSize;
  }
  // The board point first under the fingers' centre stays under it, as the fingers move too.
  placeBoard(mid * lm_.cameraSize - pinchLocal_, 0);
  setBackdropAlpha(lm_.img.get(), lm_.cameraSize - 0.6f);
}

void BoardInput::zoomStep(int steps, engine::Vec2 at) {
  const float closest = lm_.pixelSize / 100.f;
  const float target = std::clamp(lm_.cameraSize * std::pow(kZoomRatio, static_cast<float>(-steps)), closest, 1.f);
  if (target == lm_.cameraSize || steps == 0) return;
  playSound("snd_btn");
  auto* c = lm_.cam.get();
  const float shown = c ? static_cast<float>(c->orthographicSize) : lm_.cameraSize;
  lm_.cameraSize = target;
  updateZoomButtons();
  // Camera and board glide together with the same easing, so the board point under `at` stays
  // under it all the way. About the view's own centre the board need not move at all.
  if (c) engine::TweenCameraSize::begin(c->gameObject(), kZoomSeconds, lm_.cameraSize);
  if (!(at == engine::Vec2{0, 0}))
    if (auto* b = lm_.parent.get()) placeBoard(b->transform.localPosition.xy() + at * (lm_.cameraSize - shown), kZoomSeconds);
  setBackdropAlpha(lm_.img.get(), lm_.cameraSize - 0.6f);
}

void BoardInput::zoomIn() { zoomStep(1, lm_.layout.anchor); }

void BoardInput::zoomOut() { zoomStep(-1, lm_.layout.anchor); }

void BoardInput::glideTo(Index c) {
  if (!c.isCell() || lm_.pixelSize <= 0 || lm_.flow.isRestart) return;
  playSound("snd_btn");
  const float closest = lm_.pixelSize / 100.f;
  lm_.cameraSize = std::max(closest, std::min(lm_.cameraSize, lm_.pixelSize / kTappableCell));
  updateZoomButtons();
  if (auto* k = lm_.cam.get()) engine::TweenCameraSize::begin(k->gameObject(), kGlideSeconds, lm_.cameraSize);
  const engine::Vec2 centre{(static_cast<float>(c.x) + 0.5f) * lm_.pixelSize, (static_cast<float>(c.y) + 0.5f) * lm_.pixelSize};
  placeBoard(lm_.layout.viewCentre * lm_.cameraSize - centre, kGlideSeconds);
  setBackdropAlpha(lm_.img.get(), lm_.cameraSize - 0.6f);
}

void BoardInput::zoomReset() {
  setButtonActive(lm_.zoomInBtn, true);
  setButtonActive(lm_.zoomOutBtn, true);
  playSound("snd_btn");
  const engine::Vec3 home = lm_.homePosition();
  if (auto* b = lm_.parent.get()) engine::TweenPosition::begin(*b, 0.3f, home);
  if (auto* b = lm_.img.get()) engine::TweenPosition::begin(b->gameObject(), 0.3f, home);
  lm_.cameraSize = 1;
  setBackdropAlpha(lm_.img.get(), 1.f - 0.6f);
  if (auto* c = lm_.cam.get()) engine::TweenCameraSize::begin(c->gameObject(), 0.3f, 1);
  setButtonActive(lm_.zoomOutBtn, false);
}

void BoardInput::touchReset() {
  lm_.flow.isPause = false;
  lm_.flow.isRestart = false;
}

void BoardInput::clearTouchState() {
  startPos = targetStartPos = touch1 = touch2 = {0, 0};
  if (auto* m = lm_.point2.get()) m->transform.localPosition = {0, -1000, 0};
  pressTime = 0;
  isMove = isDrag = false;
  startDis = startSize = 0;
}

}  // namespace game
