#pragma once
// Tweens: small typed animations on one object over a duration of game time, ending exactly on
// their target. Starting a tween of a kind on an object replaces the one of that kind already
// running there. A tween dies with its object; kill() stops it where it is; onFinished runs once
// when it reaches its end (not when killed, nor when replaced: a restart drops the callback).
//
// Timing: a tween advances by the engine's frame time from the frame after begin(), so a tween of
// duration d begun in frame N lands exactly on its target in the frame where d seconds have
// passed. Duration 0 (or less) lands on the next update, never inside begin(), so a caller can
// still set onFinished on what begin() returned. Easing: positions and camera sizes ease out
// (cubic, fast start and gentle landing); opacity is linear. The last step assigns the target
// itself, bit for bit.
//
// begin() on an object without what the tween drives (no Widget or Panel for TweenAlpha, no
// Camera for TweenCameraSize) logs one line and returns a tween that changes nothing.
#include <cstdint>
#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

class Tween : public Behaviour {
 public:
  float duration = 0;
  std::function<void()> onFinished;
  void update() override;
  void kill();
  bool running() const { return running_; }

 protected:
  virtual void apply(float t) = 0;  // t in 0..1 (linear in time), 1 exactly at the end
  // Restarts from elapsed 0, running and enabled, with no onFinished.
  void restart(float newDuration);
  bool running_ = true;
  double elapsed_ = 0;
  std::uint64_t beginFrame_ = 0;
};

// The object's local position.
class TweenPosition : public Tween {
 public:
  Vec3 from, to;
  static TweenPosition* begin(GameObject& obj, float duration, Vec3 to);
  static void stop(GameObject& obj);  // kills a running one, if any

 protected:
  void apply(float t) override;
};

// The opacity of the object's Widget, or of its Panel when it has no widget.
class TweenAlpha : public Tween {
 public:
  float from = 1, to = 1;
  static TweenAlpha* begin(GameObject& obj, float duration, float to);
  static float current(GameObject& obj);

 protected:
  void apply(float t) override;
};

// The orthographic size of the object's Camera.
class TweenCameraSize : public Tween {
 public:
  float from = 1, to = 1;
  static TweenCameraSize* begin(GameObject& obj, float duration, float to);
  static void stop(GameObject& obj);

 protected:
  void apply(float t) override;
};

}  // namespace engine
