#pragma once
// A vertical scroll view: its object is the viewport (with a clipping Panel); `content` is the child
// that moves. Dragging the primary pointer inside the viewport moves the content in y, with
// momentum after release (read from the engine clock) and a spring back inside the bounds:
// content y stays within [minY, maxY]. The wheel scrolls by `wheelStep` units per step.
//
// The viewport rectangle is the clip rectangle of the Panel on the viewport object, or else the
// rectangle of a Collider there. A press starts a scroll only inside it, and only when no collider
// outside the viewport's tree is on top there (a dialog over a list keeps its presses). The
// content follows the pointer's y 1:1 inside the bounds and at half speed past them. Pressing
// stops momentum and a running SpringPanel on the content. Once the pointer has moved more than
// dragThreshold from the press, the press is a drag and UiInput cancels its click. After the
// release the content keeps the drag's speed (smoothed over about 50 ms of game time) and slows
// down exponentially; outside the bounds it springs back to the nearest bound.
// The wheel: +1 step (rolled away from the player, "up") moves the content down by wheelStep,
// towards minY, showing earlier rows; the result is clamped to the bounds.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

class SpringPanel;

class ScrollView : public Behaviour {
 public:
  ObjectRef content;
  float minY = 0, maxY = 0;  // allowed content y
  float wheelStep = 120;
  float dragThreshold = 10;  // units of movement before a press becomes a drag (cancels clicks)
  void awake() override;
  void onDestroy() override;
  void update() override;
  bool isDragging() const { return dragging_; }
  float velocity() const { return velocity_; }
  // Puts the content at y at once, within the bounds; stops momentum and the spring.
  void scrollTo(float y);
  // Scrolls (at once, within the bounds) just far enough that item, a descendant of the content,
  // lies inside the viewport with `margin` units to spare.
  void reveal(const GameObject& item, float margin = 24);
  // Whether a logical screen point's x lies within the viewport's columns (its y may be scrolled
  // out of view).
  bool inColumns(Vec2 screen) const;
  // Reads this frame's pointer (press, drag, release); runs at most once per frame. UiInput calls
  // it before deciding a click, so a drag seen in the release frame still cancels it whatever
  // order the behaviours update in.
  void trackPointer();

 private:
  static void setContentY(GameObject& c, float y);
  bool viewportRect(Vec2& min, Vec2& max) const;
  bool pressReachesUs(Vec2 screen) const;
  float dragged(float y, float dy) const;
  std::uint64_t trackedFrame_ = 0;
  bool pressed_ = false, dragging_ = false;
  float pressY_ = 0, startContentY_ = 0, lastY_ = 0, velocity_ = 0;
};

// Glides its object's local position to `target` while enabled, then disables itself.
class SpringPanel : public Behaviour {
 public:
  Vec3 target;
  float strength = 10;  // higher is faster; about 1/strength seconds to settle
  void update() override;
  // Finds or adds the spring on obj and sets it gliding to target.
  static SpringPanel* begin(GameObject& obj, Vec3 target, float strength = 10);
};

}  // namespace engine
