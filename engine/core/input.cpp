/*
 * Turns queued events into one picture of input per frame. beginFrame ages the last frame's state,
 * applies events from the front of the queue until one refuses, then derives the touches and the
 * finger-driven pointer. A refusal (false from an apply method) leaves the event queued, which
 * puts edges that would hide each other in separate frames. The static Input functions forward to
 * the running engine's InputState; Screen turns output sizes into logical widths.
 */
#include "engine/core/input.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

bool keyRepeats(Key k) {
  switch (k) {
    case Key::Plus: case Key::Minus: case Key::Left: case Key::Right: case Key::Up: case Key::Down:
    case Key::Tab: case Key::PageUp: case Key::PageDown:
      return true;
    default:
      return false;
  }
}

// A steady stick or a held key may bring no new events, yet needs frames to act in. Held keys that
// do not repeat are left out.
bool InputState::wantsFrames() const {
  if (!(pan_ == Vec2{0, 0})) return true;
  for (int k = 0; k < static_cast<int>(Key::Count); ++k)
    if (held_[k].down && keyRepeats(static_cast<Key>(k))) return true;
  return false;
}

// The tap comes first, so anything it queues still counts for this frame. Touches come last
// because they read the fingers and buttons the events leave behind.
void InputState::beginFrame(InputQueue& queue, double now) {
  if (queue.tap.beforeApply) queue.tap.beforeApply();
  endLastFrame(queue, now);
  // Events apply in order until one must wait for the next frame; it and those after it stay queued.
  auto& ev = queue.events_;
  while (!ev.empty() && applyEvent(ev.front(), now)) ev.pop_front();
  rebuildTouches();
}

void InputState::endLastFrame(InputQueue& queue, double now) {
  // Clear the edge flags of the last frame and drop fingers lifted then.
  for (auto& b : buttons_) b.down = b.up = false;
  std::fill(std::begin(keys_), std::end(keys_), false);
  shift_ = false;
  // Held keys that are due repeat before this frame's events.
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    Held& h = held_[k];
    // The 1e-9 lets a clock that is a rounding error short of the due time still repeat.
    if (!h.down || !keyRepeats(static_cast<Key>(k)) || now + 1e-9 < h.next) continue;
    keys_[k] = true;
    shift_ = shift_ || h.shift;
    // Due at 1.35 but reached at 2.00, the next repeat is max(1.42, 2.00) = 2.00: a long frame
    // gives one repeat, not a burst for the time missed.
    h.next = std::max(h.next + REPEAT_EVERY, now);
  }
  wheel_ = 0;
  text_.clear();
  dropped_.clear();
  // Cleared before the swap, or last frame's paths would go back into the queue and be reported
  // again.
  dropped_.swap(queue.drops_);
  mousePrev_ = mouse_;
  std::erase_if(fingers_, [](const Finger& f) { return f.ended; });
  for (auto& f : fingers_) {
    f.began = false;
    f.prev = f.pos;
  }
}

bool InputState::applyEvent(const InputEvent& e, double now) {
  switch (e.type) {
    case InputEvent::Type::PointerDown:
    case InputEvent::Type::PointerUp:
    case InputEvent::Type::PointerMove:
      return applyPointer(e);
    case InputEvent::Type::FingerDown:
    case InputEvent::Type::FingerMove:
    case InputEvent::Type::FingerUp:
      return applyFinger(e);
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp:
      return applyKey(e, now);
    case InputEvent::Type::Wheel:
      wheel_ += e.wheel;
      wheelPos_ = e.position;
      return true;
    case InputEvent::Type::Pan:
      pan_ = {std::clamp(e.position.x, -1.f, 1.f), std::clamp(e.position.y, -1.f, 1.f)};
      return true;
    case InputEvent::Type::Controllers:
      controllers_ = std::max(0, e.id);
      // With no controller left, no Pan may come to centre the stick, and wantsFrames would stay
      // true.
      if (controllers_ == 0) pan_ = {};
      return true;
    case InputEvent::Type::Text:
      if (keys_[static_cast<int>(Key::Erase)]) return false;  // typed after an erase: next frame
      text_ += e.text;
      return true;
  }
  return true;
}

// Down, up, down queued together take three frames: the up refuses while down is set, the second
// down while up is set. An invalid button id is consumed, since refusing it would block the queue
// for good.
bool InputState::applyPointer(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::PointerDown:
      if (!valid(e.id)) return true;
      if (buttons_[e.id].up) return false;  // released this frame: press again next frame
      buttons_[e.id].down = true;
      buttons_[e.id].held = true;
      mouse_ = e.position;
      return true;
    case InputEvent::Type::PointerUp:
      if (!valid(e.id)) return true;
      if (buttons_[e.id].down) return false;  // pressed this frame: release next frame
      if (buttons_[e.id].held) buttons_[e.id].up = true;
      buttons_[e.id].held = false;
      mouse_ = e.position;
      return true;
    default:
      // A press or release this frame is read at the pointer's position: a later move waits
      // for the next frame, or a quick click would land where the pointer went next.
      if (buttons_[0].down || buttons_[0].up || buttons_[1].down || buttons_[1].up) return false;
      mouse_ = e.position;
      return true;
  }
}

bool InputState::applyFinger(const InputEvent& e) {
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; });
  switch (e.type) {
    case InputEvent::Type::FingerDown:
      // An id whose finger lifted this frame waits until endLastFrame drops the old entry; a
      // repeated down for a finger still on the screen is ignored.
      if (it != fingers_.end()) return !it->ended;
      fingers_.push_back({e.id, e.position, e.position, true, false});
      return true;
    case InputEvent::Type::FingerMove:
      if (it != fingers_.end() && !it->ended) it->pos = e.position;
      return true;
    default:
      if (it == fingers_.end()) return true;
      // Landed this frame: the lift waits, so began and ended are never both set.
      if (it->began) return false;
      it->pos = e.position;
      it->ended = true;
      return true;
  }
}

bool InputState::applyKey(const InputEvent& e, double now) {
  const int k = static_cast<int>(e.key);
  if (k >= static_cast<int>(Key::Count)) return true;
  if (e.type == InputEvent::Type::KeyUp) {
    if (keys_[k] && held_[k].down) return false;  // pressed this frame: held for one frame at least
    held_[k] = {};
    return true;
  }
  if (keys_[k] && !held_[k].down) return false;                // a second press: next frame
  // Text "ab", Erase, text "c" take three frames, so a reader need not know the order of text and
  // erase within one.
  if (e.key == Key::Erase && !text_.empty()) return false;  // erases after the text: next frame
  keys_[k] = true;
  shift_ = shift_ || e.shift;
  // A press not marked held leaves no record here, so it does not repeat. A held one at now = 2.0
  // first repeats at 2.35.
  if (e.held) held_[k] = {true, e.shift, now + REPEAT_DELAY};
  return true;
}

void InputState::rebuildTouches() {
  touches_.clear();
  if (!fingers_.empty()) {
    // The first finger drives the primary pointer, as phones do.
    const Finger& first = fingers_.front();
    for (const auto& f : fingers_) {
      TouchPhase phase = f.began ? TouchPhase::Began
                         : f.ended ? TouchPhase::Ended
                         : (f.pos == f.prev ? TouchPhase::Stationary : TouchPhase::Moved);
      touches_.push_back({f.id, f.pos, f.pos - f.prev, phase});
    }
    // A finger takes over the primary button only when the mouse is not using it, and then keeps
    // it until no finger is left.
    if (!buttons_[0].held && !buttons_[0].up) {
      mouseFromFinger_ = true;
    }
    if (mouseFromFinger_) {
      buttons_[0].down = first.began;
      buttons_[0].held = !first.ended;
      buttons_[0].up = first.ended;
      mouse_ = first.pos;
    }
    return;
  }
  // The last fingers ended in the previous frame, which cleared held, so dropping the flag leaves
  // no button stuck down.
  if (mouseFromFinger_) {
    mouseFromFinger_ = false;
  }
  if (buttons_[0].held || buttons_[0].up) {
    TouchPhase phase = buttons_[0].down ? TouchPhase::Began
                       : buttons_[0].up ? TouchPhase::Ended
                       : (mouse_ == mousePrev_ ? TouchPhase::Stationary : TouchPhase::Moved);
    touches_.push_back({0, mouse_, mouse_ - mousePrev_, phase});
  }
}

static InputState& cur() { return Engine::current().input(); }
bool Input::getMouseButtonDown(int b) { return cur().mouseButtonDown(b); }
bool Input::getMouseButton(int b) { return cur().mouseButton(b); }
bool Input::getMouseButtonUp(int b) { return cur().mouseButtonUp(b); }
Vec2 Input::mousePosition() { return cur().mousePosition(); }
int Input::touchCount() { return cur().touchCount(); }
const Touch& Input::getTouch(int i) { return cur().touch(i); }
bool Input::getKeyDown(Key k) { return cur().keyDown(k); }
bool Input::getKey(Key k) { return cur().keyHeld(k); }
bool Input::shiftDown() { return cur().shiftDown(); }
Vec2 Input::panAxis() { return cur().panAxis(); }
int Input::controllersConnected() { return cur().controllersConnected(); }
float Input::wheelDelta() { return cur().wheelDelta(); }
const std::vector<std::string>& Input::droppedFiles() { return cur().droppedFiles(); }
const std::string& Input::typedText() { return cur().typedText(); }

// Rounds to the nearest unit by adding h / 2 before dividing: 1920 x 1080 gives 2458140 / 1080 =
// 2276. The product is 64-bit because w * 1280 overflows an int from about 1.68 million. An empty
// output gets 720, and extreme shapes are clamped to 1..20480.
int Screen::widthFor(int w, int h) {
  if (w <= 0 || h <= 0) return 720;
  const long long lw = (static_cast<long long>(w) * kHeight + h / 2) / h;
  return static_cast<int>(std::clamp<long long>(lw, 1, 16 * kHeight));
}
int Screen::width() { return Engine::hasCurrent() ? Engine::current().screenWidth() : 720; }
int Screen::height() { return kHeight; }

}  // namespace engine
