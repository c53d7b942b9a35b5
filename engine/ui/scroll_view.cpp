/*
 * Moves a content object along y from four sources: the drag, the momentum after it, the wheel and
 * a spring back to the bounds. trackPointer() handles the press and drag and measures the speed;
 * update() then applies that speed once the pointer is up, and starts the spring only when the
 * speed has reached zero, so the two do not pull against each other. Drag and momentum may carry
 * the content past a bound, while scrollTo() clamps and stops both momentum and spring. An upper
 * bound below minY is treated as minY throughout, which pins short content in place.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/interaction.h"
#include "engine/ui/ui_space.h"
#include "engine/ui/widget.h"

namespace engine {

namespace {

constexpr double kVelocitySmoothing = 0.05;  // seconds over which the drag speed is averaged
constexpr double kDecay = 4;                 // momentum: v(t) = v0 e^(-4t), a flick travels v0 / 4
constexpr double kDecayOutside = 20;         // past a bound momentum dies quickly, then springs back
constexpr float kStopSpeed = 5;              // units per second below which momentum ends
constexpr float kStopSpeedOutside = 40;
constexpr float kSpringBackStrength = 12;

bool inside(Vec2 p, Vec2 min, Vec2 max) { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }

bool isUnder(const GameObject* obj, const GameObject& ancestor) {
  for (; obj; obj = obj->transform.parent())
    if (obj == &ancestor) return true;
  return false;
}

void stopSpring(GameObject& content) {
  if (auto* sp = content.getComponent<SpringPanel>()) sp->setEnabled(false);
}

}  // namespace

// The rectangle is in the viewport object's local space. A Panel that does not clip is passed over
// for the Collider; with neither, the callers ignore the pointer and the wheel, and reveal() does
// nothing.
bool ScrollView::viewportRect(Vec2& min, Vec2& max) const {
  if (const auto* p = gameObject().getComponent<Panel>(); p && p->clipping) {
    min = p->clipMin;
    max = p->clipMax;
    return true;
  }
  if (const auto* c = gameObject().getComponent<Collider>()) {
    c->localRect(min, max);
    return true;
  }
  return false;
}

// Hitting no collider at all still allows the scroll, so a drag can start in the gaps between
// rows. The viewport's own collider counts as ours too.
bool ScrollView::pressReachesUs(Vec2 screen) const {
  GameObject* top = UiInput::hitTest(screen);
  return !top || isUnder(top, gameObject());
}

float ScrollView::dragged(float y, float dy) const {
  // Work in "pointer space", where past a bound every unit of content is two of the pointer's, so
  // dragging back the same distance returns the content to where it was.
  const float lo = minY, hi = std::max(minY, maxY);
  // With bounds 0 and 100, content at 95 dragged by 20 becomes 115 in pointer space and lands at
  // 107.5: five units at full speed, then fifteen at half.
  float v = y > hi ? hi + (y - hi) * 2 : y < lo ? lo - (lo - y) * 2 : y;
  v += dy;
  return v > hi ? hi + (v - hi) * 0.5f : v < lo ? lo - (lo - v) * 0.5f : v;
}

void ScrollView::trackPointer() {
  const std::uint64_t frame = engine().frameCount();
  // Both update() and UiInput call this. A second pass in one frame would see no movement and drag
  // the averaged speed towards zero.
  if (trackedFrame_ == frame) return;
  trackedFrame_ = frame;
  GameObject* c = content.get();
  InputState& in = engine().input();
  const Vec2 screen = in.mousePosition();

  if (in.mouseButtonDown(0)) {
    pressed_ = dragging_ = false;
    Vec2 min, max;
    auto local = screenToLocal(gameObject(), screen);
    if (c && local && viewportRect(min, max) && inside(*local, min, max) && pressReachesUs(screen)) {
      pressed_ = true;
      pressY_ = lastY_ = local->y;
      startContentY_ = c->transform.localPosition.y;
      velocity_ = 0;
      stopSpring(*c);
    }
  }
  if (!pressed_) return;
  if (!c) {
    pressed_ = dragging_ = false;
    return;
  }

  if (auto local = screenToLocal(gameObject(), screen)) {
    const float dy = local->y - lastY_;
    lastY_ = local->y;
    // Measured from the press point, not per frame, so a slow drag counts as well. The content
    // already follows the pointer below the threshold; crossing it only cancels the click, and
    // moving back does not undo that.
    if (!dragging_ && std::fabs(local->y - pressY_) > dragThreshold) {
      dragging_ = true;
      if (auto* ui = engine().findObjectOfType<UiInput>()) ui->cancelClick();
    }
    const float before = c->transform.localPosition.y;
    // Without movement the position is left alone, so rounding in dragged() cannot shift the
    // content.
    const float y = dy != 0 ? dragged(before, dy) : before;
    if (y != before) setContentY(*c, y);
    const double dt = engine().deltaTime();
    // The release frame without a move says nothing about the speed: the finger left during it.
    const bool releasedStill = !in.mouseButton(0) && dy == 0;
    if (dt > 0 && !releasedStill) {
      // The blend depends on elapsed time, so the average behaves alike at any frame rate: a 50 ms
      // frame takes about 63% of the new speed, a 1/60 s frame about 28%. The speed is that of the
      // content, already halved past a bound.
      const double k = 1 - std::exp(-dt / kVelocitySmoothing);
      velocity_ += static_cast<float>(((y - before) / dt - velocity_) * k);
    }
  }

  if (!in.mouseButton(0)) {
    // A press that never became a drag is a tap: no fling.
    if (!dragging_) velocity_ = 0;
    pressed_ = dragging_ = false;
  }
}

// Moves the content in y only; the whole position is assigned so the change is seen.
void ScrollView::setContentY(GameObject& c, float y) {
  Vec3 p = c.transform.localPosition;
  p.y = y;
  c.transform.localPosition = p;
}

void ScrollView::reveal(const GameObject& item, float margin) {
  GameObject* c = content.get();
  Vec2 min, max;
  if (!c || !viewportRect(min, max)) return;
  // An item without a Widget is treated as a single point at its origin.
  Vec2 lo{0, 0}, hi{0, 0};
  if (const auto* w = item.getComponent<Widget>()) {
    lo = w->localMin();
    hi = w->localMax();
  }
  const Affine2 toView = gameObject().transform.worldMatrix().inverse() * item.transform.worldMatrix();
  const float bottom = std::min(toView.apply(lo).y, toView.apply(hi).y);
  const float top = std::max(toView.apply(lo).y, toView.apply(hi).y);
  float shift = 0;
  if (top > max.y - margin) shift = (max.y - margin) - top;
  // Checked second and with the first shift included, so the bottom edge wins when the item is too
  // tall to fit. For a viewport of -200 to 200 and a margin of 24, an item from -260 to -160 moves
  // up by 84, putting its bottom at -176.
  if (bottom + shift < min.y + margin) shift = (min.y + margin) - bottom;
  if (shift != 0) scrollTo(c->transform.localPosition.y + shift);
}

bool ScrollView::inColumns(Vec2 screen) const {
  Vec2 min, max;
  auto local = screenToLocal(gameObject(), screen);
  return local && viewportRect(min, max) && local->x >= min.x && local->x <= max.x;
}

void ScrollView::awake() { AwakeList<ScrollView>::add(this); }
void ScrollView::onDestroy() { AwakeList<ScrollView>::remove(this); }

void ScrollView::update() {
  trackPointer();
  GameObject* c = content.get();
  if (!c) return;
  InputState& in = engine().input();
  const float lo = minY, hi = std::max(minY, maxY);

  if (const float steps = in.wheelDelta(); steps != 0 && !pressed_) {
    Vec2 min, max;
    auto local = screenToLocal(gameObject(), in.wheelPosition());
    if (local && viewportRect(min, max) && inside(*local, min, max))
      scrollTo(c->transform.localPosition.y - steps * wheelStep);
  }
  // While the pointer is held, velocity_ is only being measured; applying it here would move the
  // content twice.
  if (pressed_) return;

  float y = c->transform.localPosition.y;
  const double dt = engine().deltaTime();
  if (velocity_ != 0 && dt > 0) {
    y += static_cast<float>(velocity_ * dt);
    setContentY(*c, y);
    // Judged after the move, so the stronger braking starts in the very frame that crosses a
    // bound. At 1/60 s a frame keeps about 94% of the speed inside and 72% outside.
    const bool outside = y < lo || y > hi;
    velocity_ *= static_cast<float>(std::exp(-(outside ? kDecayOutside : kDecay) * dt));
    if (std::fabs(velocity_) < (outside ? kStopSpeedOutside : kStopSpeed)) velocity_ = 0;
  }
  if (velocity_ == 0 && (y < lo || y > hi)) {
    auto* sp = c->getComponent<SpringPanel>();
    // A spring already running is left to finish instead of being restarted each frame.
    if (!sp || !sp->enabled()) {
      Vec3 p = c->transform.localPosition;
      SpringPanel::begin(*c, {p.x, std::clamp(p.y, lo, hi), p.z}, kSpringBackStrength);
    }
  }
}

void ScrollView::scrollTo(float y) {
  velocity_ = 0;
  GameObject* c = content.get();
  if (!c) return;
  stopSpring(*c);
  Vec3 p = c->transform.localPosition;
  // std::clamp needs its low bound to be no greater than its high one, hence the std::max.
  p.y = std::clamp(y, minY, std::max(minY, maxY));
  c->transform.localPosition = p;
}

void SpringPanel::update() {
  engine().requestFrame();
  Vec3 p = transform().localPosition;
  const double dt = engine().deltaTime();
  // The share of the remaining distance covered this frame: strength 12 at 1/60 s gives about
  // 0.18, so 40 units shrink to about 33.
  const float k = static_cast<float>(1 - std::exp(-static_cast<double>(strength) * dt));
  p = p + (target - p) * k;
  const Vec3 d = target - p;
  // The exponential approach never quite arrives, so the last half unit is snapped and the spring
  // switches itself off.
  if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 0.5f) {
    p = target;
    setEnabled(false);
  }
  transform().localPosition = p;
}

SpringPanel* SpringPanel::begin(GameObject& obj, Vec3 target, float strength) {
  auto* sp = obj.getComponent<SpringPanel>();
  // One spring per object is reused, so a new target replaces the old glide instead of competing
  // with it.
  if (!sp) sp = obj.addComponent<SpringPanel>();
  sp->target = target;
  sp->strength = strength;
  sp->setEnabled(true);
  return sp;
}

}  // namespace engine
