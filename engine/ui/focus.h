#pragma once
// Keyboard and controller focus for every screen. Any control joins by being touchable: an active
// object with an enabled Collider and an enabled Pressable (Button, ClickListener...) on it. The
// Focus behaviour (one per scene) moves the focus among the controls that a tap could reach now:
//   - Tab / Shift+Tab: the next / previous control in reading order (rows top to bottom, then left
//     to right), wrapping around;
//   - the arrows: the nearest control in that direction;
//   - Return or Space: presses the focused control as a tap would (onPress, release, onClick).
// A modal layer (a collider without a Pressable that covers the whole screen, or on a wide screen
// its whole height and middle 720 units: the dim backdrop of a dialog) keeps the focus to the controls at or above its camera and panel depth; when one opens
// the focus moves into it (to its FocusFirst control, else its first; a dialog whose controls come
// later gets the focus when they come), and when it closes the focus goes back where it was. A
// screen starts on its FocusFirst control, if it has one. A control inside a
// ScrollView counts while its column is in the viewport, and the view scrolls to show it.
// The focus is drawn as a ring around the control, on an overlay camera above everything, from the
// first navigation key until the pointer is pressed. On a touch-primary device no ring shows until
// a key has been used since the last touch.
//
// A screen whose own keys rule while no dialog is up (the game board) sets modalOnly: the Focus
// then acts only while a modal layer is up. A focused control whose Pressable takesKeys() (a text
// field) keeps every key but Tab. Dies with its scene.
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/ui/widget.h"

namespace engine {

// A frame around a rectangle of the logical screen, drawn on a camera of its own at `depth`, in
// screen pixels whatever the zoom below: a light band inside a dark one, clear on any background.
class FocusRing {
 public:
  FocusRing(Engine& engine, const std::string& name, int cameraDepth, Color light);
  void show(Vec2 screenMin, Vec2 screenMax);
  void hide();
  bool shown() const { return shown_; }
  GameObject* root() const { return root_.get(); }
  // The screen rectangle last shown.
  Vec2 shownMin() const { return min_; }
  Vec2 shownMax() const { return max_; }

 private:
  ObjectRef root_;
  std::vector<ComponentRef<Sprite>> bars_;  // 4 dark, then 4 light
  bool shown_ = false;
  Vec2 min_, max_;
};

// Marks the control a screen or dialog starts its focus on (its way on, or the safe answer of a
// question), in place of its first control in reading order.
class FocusFirst : public Behaviour {};

class Collider;

class Focus : public Behaviour {
 public:
  bool modalOnly = false;
  void awake() override;
  void onDestroy() override;
  void update() override;

  // The scene's Focus, or nullptr.
  static Focus* current();
  GameObject* focused() const { return focused_.get(); }
  // Focuses a control (a control in a scroll view is scrolled into view when `reveal`); the ring
  // shows when nothing had the focus, else stays as it was. nullptr clears the focus.
  void focus(GameObject* control, bool reveal = true);
  bool ringShown() const { return ring_ && ring_->shown(); }
  // Asks whether touch is the device's main input (the platform answers; unset: it is not).
  static void setTouchPrimaryQuery(bool (*query)());
  const FocusRing* ring() const { return ring_.get(); }
  // True while this Focus owns the navigation keys this frame: always, or with modalOnly while a
  // modal layer is up (or was at the start of this frame, so a key that closed it is not used
  // twice). Whatever order behaviours update in, callers get this frame's answer.
  bool takesKeys();
  // The controls the focus can reach now, in reading order.
  std::vector<GameObject*> reachable();
  // A control's rectangle on the logical screen.
  static bool screenRect(const GameObject& control, Vec2& min, Vec2& max);

 private:
  using Layer = std::tuple<int, int>;  // camera depth, panel depth
  struct Candidate {
    GameObject* obj;
    Vec2 centre, min, max;  // on the logical screen
  };
  std::vector<Candidate> candidates(Layer modal);
  // The candidates keys can reach now: the modal layer's when a dialog is up, else all.
  std::vector<Candidate> reachableCandidates();
  // The modal layer of this frame, worked out once a frame (and again after a key acted).
  Layer modalLayer(bool& any);
  Layer findModalLayer(bool& any);
  // The control to start on among these: a FocusFirst one, else the first.
  static GameObject* firstOf(const std::vector<Candidate>& list);
  // Whether the object carries a Pressable (a control, never a dialog's backdrop).
  bool isControl(const GameObject& obj);
  std::unordered_map<std::uint64_t, std::pair<std::size_t, bool>> controls_;  // by object id
  std::vector<ComponentRef<Collider>> backdrops_;  // the colliders that are no control
  std::uint64_t backdropSignature_ = 0;
  void refresh();
  void move(Vec2 dir);
  void step(int by);
  void press();
  void drawRing();

  ObjectRef focused_;
  std::vector<ObjectRef> saved_;  // focus under each open modal layer, innermost last
  Layer lastModal_{};
  bool hadModal_ = false;
  std::uint64_t keysFrame_ = 0;
  bool keysTaken_ = false;
  bool visible_ = false;
  bool keyboardUser_ = false;  // a key was used since the last pointer press
  bool started_ = false;  // the screen's first frame has looked for a FocusFirst control
  std::uint64_t modalFrame_ = 0;
  Layer modal_{};
  bool anyModal_ = false;
  std::unique_ptr<FocusRing> ring_;
};

}  // namespace engine
