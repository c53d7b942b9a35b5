#pragma once
// Touch on widgets. A Collider makes its object's rectangle touchable; the UiInput behaviour (one
// per scene, on any object) hit-tests the primary pointer each frame through every Camera: the
// topmost enabled collider under the pointer (higher camera depth, then panel depth, then widget
// depth, then the later object) gets the press, and the click if the pointer is released over it
// without having dragged a scroll view. Objects with a press or a click get onPress / onClick on
// their Button, ButtonScale and any ClickListener behaviours (enabled ones; the release's
// onPress(false) reaches every one, so a press effect always undoes). A press that lands on no
// collider does nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

class Widget;

// The touch area: by default the rectangle of the Widget on the same object; or an explicit size
// and centre in the object's local space. A clipping Panel above hides the parts outside its clip
// rectangle from touch as it does from sight. A collider scaled to zero is never hit.
class Collider : public Behaviour {
 public:
  void awake() override;
  void onDestroy() override;
  bool useWidgetRect = true;
  Vec2 size{100, 100};
  Vec2 center;
  // Local-space rectangle actually tested.
  void localRect(Vec2& min, Vec2& max) const;
};

// Anything that reacts to presses and clicks on its object.
class Pressable : public Behaviour {
 public:
  virtual void onPress(bool pressed) {}
  virtual void onClick() {}
  // A control that reads keys itself while focused (a text field): the focus leaves it every key
  // but Tab.
  virtual bool takesKeys() const { return false; }
};

// On click, plays nothing itself and runs `method` by name on `target` (or on its own object if
// no target is set). An inactive or destroyed target does nothing.
class Button : public Pressable {
 public:
  ObjectRef target;
  std::string method;
  bool isEnabled = true;
  void onClick() override;
};

// Scales the object to `pressedScale` of its scale while pressed, back on release.
class ButtonScale : public Pressable {
 public:
  Vec3 pressedScale{1.1f, 1.1f, 1.1f};
  void onPress(bool pressed) override;

 private:
  Vec3 base_{1, 1, 1};
  bool held_ = false;
};

// A click as a callback, for screens built in code.
class ClickListener : public Pressable {
 public:
  std::function<void()> click;
  void onClick() override {
    if (click) click();
  }
};

class UiInput : public Behaviour {
 public:
  void awake() override;
  void onDestroy() override;
  void update() override;
  // The collider object under a logical screen point, or nullptr. Visits the scene's colliders
  // only (a board's cells have none; the board answers its points from its grid).
  static GameObject* hitTest(Vec2 screen);
  // The object that got the current press, while the pointer is held.
  GameObject* pressed() const { return pressed_.get(); }
  // True while a press that landed on an enabled collider is held, and in the frame of its
  // release: screens use it to keep board gestures off buttons. Whatever order behaviours
  // update in, a caller sees the current frame's answer.
  static bool pointerOverUi();
  // A scroll view that took over the current press cancels its click.
  void cancelClick() { cancelled_ = true; }

 private:
  ObjectRef pressed_;
  bool cancelled_ = false;
  bool pressHit_ = false;            // the held press landed on a collider
  std::uint64_t releaseFrame_ = 0;   // frame in which such a press was released
  std::uint64_t seenFrame_ = 0;      // last frame update() ran
};

}  // namespace engine
