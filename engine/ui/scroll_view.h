#pragma once
// A vertical scroll view: its object is the viewport (with a clipping Panel); `content` is the child
// that moves. Dragging the primary pointer inside the viewport moves the content in y, with
// momentum after release (read from the engine clock) and a spring back inside the bounds:
// content y stays within [minY, maxY]. The wheel scrolls by `wheelStep` units per step.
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
  void update() override;
  bool isDragging() const { return dragging_; }
  float velocity() const { return velocity_; }
  // Puts the content at y at once, within the bounds; stops momentum and the spring.
  void scrollTo(float y);

 private:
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
