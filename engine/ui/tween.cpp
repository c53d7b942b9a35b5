/*
 * Moves a position, an opacity or a camera size from its present value to a target over several
 * frames. A static begin() finds or adds the component, has restart() reset the shared clock, then
 * stores both ends; update() later advances elapsed_ and hands a 0..1 fraction to the subclass's
 * apply(). Because restart() clears onFinished, a callback has to be set after begin() returns.
 */
#include "engine/ui/tween.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/widget.h"

namespace engine {

namespace {

// Cubic: at t = 0.5, u is 0.5 and the result is 1 - 0.125 = 0.875, so most of the distance is
// covered in the first half.
float easeOut(float t) {
  const float u = 1 - t;
  return 1 - u * u * u;
}

// t == 1 yields b itself: a + (b - a) * 1 need not round to b.
float lerp(float a, float b, float t) { return t >= 1 ? b : a + (b - a) * t; }

// Reusing the component is what makes a second begin() replace the first, instead of two tweens
// writing the same value.
template <class T>
T* findOrAdd(GameObject& obj) {
  if (T* t = obj.getComponent<T>()) return t;
  return obj.addComponent<T>();
}

}  // namespace

void Tween::restart(float newDuration) {
  duration = newDuration;
  elapsed_ = 0;
  running_ = true;
  onFinished = nullptr;
  beginFrame_ = Engine::current().frameCount();
  setEnabled(true);
}

void Tween::update() {
  if (!running_) return;
  engine().requestFrame();  // it moves on with time even where it changes nothing drawn
  // The frame of begin() does not count, whichever side of the tween's own update it came from.
  if (engine().frameCount() == beginFrame_) return;
  elapsed_ += engine().deltaTime();
  // The 1e-9 absorbs rounding in the summed frame times, so a sum a hair below duration ends now
  // and not a frame later. A duration of 0 or less skips the division and goes straight to the
  // end.
  if (duration > 0 && elapsed_ + 1e-9 < duration) {
    apply(static_cast<float>(elapsed_ / duration));
    return;
  }
  apply(1);
  // Stopped before the callback runs: done afterwards, this would switch off a tween the callback
  // had just restarted.
  running_ = false;
  setEnabled(false);
  // Taken out first: the callback may start a new tween here, which reuses this component.
  auto done = std::move(onFinished);
  // A moved-from std::function is in an unspecified state, so it is emptied explicitly.
  onFinished = nullptr;
  if (done) done();
}

void Tween::kill() {
  running_ = false;
  onFinished = nullptr;
  setEnabled(false);
}

// ---------------------------------------------------------------- position

TweenPosition* TweenPosition::begin(GameObject& obj, float duration, Vec3 to) {
  auto* t = findOrAdd<TweenPosition>(obj);
  t->restart(duration);
  // Read from the object, not from the old tween's ends, so a restart halfway carries on from
  // where the object is now.
  t->from = obj.transform.localPosition;
  t->to = to;
  return t;
}

void TweenPosition::stop(GameObject& obj) {
  if (auto* t = obj.getComponent<TweenPosition>()) t->kill();
}

void TweenPosition::apply(float t) {
  const float e = t >= 1 ? 1 : easeOut(t);
  transform().localPosition = {lerp(from.x, to.x, e), lerp(from.y, to.y, e), lerp(from.z, to.z, e)};
}

// ---------------------------------------------------------------- opacity

TweenAlpha* TweenAlpha::begin(GameObject& obj, float duration, float to) {
  if (!obj.getComponent<Widget>() && !obj.getComponent<Panel>())
    log("TweenAlpha: no widget or panel on \"" + obj.name + "\"");
  auto* t = findOrAdd<TweenAlpha>(obj);
  t->restart(duration);
  t->from = current(obj);
  t->to = to;
  return t;
}

float TweenAlpha::current(GameObject& obj) {
  // Widget before Panel, the same order as in apply(), so the start value comes from the very
  // thing that will be written.
  if (const auto* w = obj.getComponent<Widget>()) return w->alpha();
  if (const auto* p = obj.getComponent<Panel>()) return p->alpha;
  return 1;
}

void TweenAlpha::apply(float t) {
  const float a = lerp(from, to, t);
  if (auto* w = gameObject().getComponent<Widget>()) {
    w->setAlpha(a);
  } else if (auto* p = gameObject().getComponent<Panel>()) {
    p->alpha = a;
  }
}

// ---------------------------------------------------------------- camera size

TweenCameraSize* TweenCameraSize::begin(GameObject& obj, float duration, float to) {
  const auto* cam = obj.getComponent<Camera>();
  if (!cam) log("TweenCameraSize: no camera on \"" + obj.name + "\"");
  auto* t = findOrAdd<TweenCameraSize>(obj);
  t->restart(duration);
  t->from = cam ? cam->orthographicSize.get() : 1.0f;
  t->to = to;
  return t;
}

void TweenCameraSize::stop(GameObject& obj) {
  if (auto* t = obj.getComponent<TweenCameraSize>()) t->kill();
}

void TweenCameraSize::apply(float t) {
  if (auto* cam = gameObject().getComponent<Camera>()) cam->orthographicSize = lerp(from, to, t >= 1 ? 1 : easeOut(t));
}

}  // namespace engine
