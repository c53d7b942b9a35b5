#include "engine/core/input.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

void InputState::beginFrame(InputQueue& queue) {
  if (queue.tap.beforeApply) queue.tap.beforeApply();
  // Clear the edge flags of the last frame and drop fingers lifted then.
  for (auto& b : buttons_) b.down = b.up = false;
  std::fill(std::begin(keys_), std::end(keys_), false);
  wheel_ = 0;
  dropped_.clear();
  dropped_.swap(queue.drops_);
  mousePrev_ = mouse_;
  std::erase_if(fingers_, [](const Finger& f) { return f.ended; });
  for (auto& f : fingers_) {
    f.began = false;
    f.prev = f.pos;
  }

  auto& ev = queue.events_;
  while (!ev.empty()) {
    const InputEvent e = ev.front();
    bool stop = false;
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        if (!valid(e.id)) break;
        if (buttons_[e.id].up) { stop = true; break; }  // released this frame: press again next frame
        buttons_[e.id].down = true;
        buttons_[e.id].held = true;
        mouse_ = e.position;
        break;
      case InputEvent::Type::PointerUp:
        if (!valid(e.id)) break;
        if (buttons_[e.id].down) { stop = true; break; }  // pressed this frame: release next frame
        if (buttons_[e.id].held) buttons_[e.id].up = true;
        buttons_[e.id].held = false;
        mouse_ = e.position;
        break;
      case InputEvent::Type::PointerMove:
        mouse_ = e.position;
        break;
      case InputEvent::Type::FingerDown: {
        auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; });
        if (it != fingers_.end()) { stop = it->ended; break; }
        fingers_.push_back({e.id, e.position, e.position, true, false});
        break;
      }
      case InputEvent::Type::FingerMove: {
        auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; });
        if (it != fingers_.end() && !it->ended) it->pos = e.position;
        break;
      }
      case InputEvent::Type::FingerUp: {
        auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; });
        if (it == fingers_.end()) break;
        if (it->began) { stop = true; break; }
        it->pos = e.position;
        it->ended = true;
        break;
      }
      case InputEvent::Type::Wheel:
        wheel_ += e.wheel;
        wheelPos_ = e.position;
        break;
      case InputEvent::Type::KeyDown:
        keys_[static_cast<int>(e.key)] = true;
        break;
    }
    if (stop) break;
    ev.pop_front();
  }
  rebuildTouches();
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
float Input::wheelDelta() { return cur().wheelDelta(); }
const std::vector<std::string>& Input::droppedFiles() { return cur().droppedFiles(); }

int Screen::widthFor(int w, int h) {
  if (w <= 0 || h <= 0) return 720;
  const long long lw = (static_cast<long long>(w) * kHeight + h / 2) / h;
  return static_cast<int>(std::clamp<long long>(lw, 1, 16 * kHeight));
}
int Screen::width() { return Engine::hasCurrent() ? Engine::current().screenWidth() : 720; }
int Screen::height() { return kHeight; }

}  // namespace engine
