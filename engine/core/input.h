#pragma once
// Input as the game reads it each frame: the primary pointer (left mouse button or first finger),
// the secondary pointer (right mouse button), touches, the back key, the keys that play without a
// mouse, and a controller (its buttons arrive as the keys they stand for, its right stick as a
// pan axis).
// Positions are in logical screen pixels (Screen: 1280 high, origin bottom-left).
//
// Hosts never write the state directly: they push events into the InputQueue, and each frame
// InputState::beginFrame applies them. A press and its release queued for the same frame are
// split over two frames, so a quick click still counts as a tap; a move after a press or release
// waits for the next frame, so each press and release is read where it happened.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class Key : std::uint8_t {
  Back,  // Escape, Backspace, the phone's back button
  Home,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space, Plus, Minus, Left, Right, Up, Down,
  Tab, Return, PageUp, PageDown,
  B, E, M, P, S, G,  // letters the game screen uses: bomb, eraser, magic pen, pause, spray, gold (the shop)
  Erase,  // Backspace while a text field takes the keyboard (else it is Back)
  Undo, Redo,  // Ctrl+Z; Ctrl+Shift+Z or Ctrl+Y; a controller's Y and Back
  Count
};

// Keys that repeat while held: the engine makes the repeats itself (after REPEAT_DELAY, every
// REPEAT_EVERY seconds of game time), so a keyboard and a controller repeat alike.
bool keyRepeats(Key k);
inline constexpr double REPEAT_DELAY = 0.35, REPEAT_EVERY = 0.07;

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

struct InputEvent {
  // KeyDown / KeyUp: a key goes down or up (a press without its release acts once and never holds).
  // Pan: the right stick's deflection in position (-1..1 each way, y up), until the next Pan.
  // Controllers: id controllers are now connected.
  // Text: characters typed (UTF-8 in text), as the keyboard and its input method give them.
  enum class Type : std::uint8_t {
    PointerDown, PointerMove, PointerUp, FingerDown, FingerMove, FingerUp, Wheel, KeyDown, KeyUp, Pan, Controllers,
    Text
  };
  Type type;
  int id = 0;      // mouse button (0 primary, 1 secondary), finger id, or controllers connected
  Vec2 position;   // logical pixels; the pan axis
  float wheel = 0; // wheel steps, positive away from the player
  Key key = Key::Back;
  bool shift = false;  // KeyDown with Shift held
  bool held = false;   // KeyDown that stays down until its KeyUp
  std::string text{};  // Text: what was typed
};

// Where recording and replay (engine/io/input_record.h) listen; empty otherwise.
struct InputTap {
  std::function<void(const InputEvent&)> pushed;       // each event as a host queues it
  std::function<void(bool pause, bool on)> lifecycle;  // the app sent to the background (pause) or focus changes
  std::function<void()> beforeApply;                   // each frame, before the queue is applied
};

class InputQueue {
 public:
  void push(const InputEvent& e) {
    if (tap.pushed) tap.pushed(e);
    events_.push_back(e);
  }
  void pointerDown(int button, Vec2 p) { push({InputEvent::Type::PointerDown, button, p}); }
  void pointerMove(Vec2 p) { push({InputEvent::Type::PointerMove, 0, p}); }
  void pointerUp(int button, Vec2 p) { push({InputEvent::Type::PointerUp, button, p}); }
  void fingerDown(int id, Vec2 p) { push({InputEvent::Type::FingerDown, id, p}); }
  void fingerMove(int id, Vec2 p) { push({InputEvent::Type::FingerMove, id, p}); }
  void fingerUp(int id, Vec2 p) { push({InputEvent::Type::FingerUp, id, p}); }
  void wheel(float steps, Vec2 p) { push({InputEvent::Type::Wheel, 0, p, steps}); }
  // A key pressed once (it never holds).
  void keyDown(Key k, bool shift = false) { push({InputEvent::Type::KeyDown, 0, {}, 0, k, shift}); }
  // A key that goes down now and stays down until keyUp.
  void keyPress(Key k, bool shift = false) { push({InputEvent::Type::KeyDown, 0, {}, 0, k, shift, true}); }
  void keyUp(Key k) { push({InputEvent::Type::KeyUp, 0, {}, 0, k}); }
  void pan(Vec2 axis) { push({InputEvent::Type::Pan, 0, axis}); }
  void controllers(int connected) { push({InputEvent::Type::Controllers, connected, {}}); }
  // Characters typed (UTF-8); nothing is queued for an empty string.
  void text(std::string typed) {
    if (typed.empty()) return;
    InputEvent e{InputEvent::Type::Text, 0, {}};
    e.text = std::move(typed);
    push(e);
  }
  // A file dropped onto the window (its path), for the next frame.
  void fileDropped(std::string path) { drops_.push_back(std::move(path)); }
  bool empty() const { return events_.empty(); }
  void clear() { events_.clear(); }

  InputTap tap;

 private:
  friend class InputState;
  std::deque<InputEvent> events_;
  std::vector<std::string> drops_;
};

class InputState {
 public:
  // Applies queued events for a new frame (see the file comment); `now` is the game clock, for
  // key repeat.
  void beginFrame(InputQueue& queue, double now = 0);

  bool mouseButtonDown(int b) const { return valid(b) && buttons_[b].down; }
  bool mouseButton(int b) const { return valid(b) && buttons_[b].held; }
  bool mouseButtonUp(int b) const { return valid(b) && buttons_[b].up; }
  Vec2 mousePosition() const { return mouse_; }

  // Fingers on the screen, or the primary mouse button as one finger while it is held (and in
  // the frame it is released). No finger and the button up means no touch.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& touch(int i) const { return touches_.at(static_cast<std::size_t>(i)); }

  // Went down this frame, or repeated while held.
  bool keyDown(Key k) const { return keys_[static_cast<int>(k)]; }
  // Held down since an earlier KeyDown (until its KeyUp).
  bool keyHeld(Key k) const { return held_[static_cast<int>(k)].down; }
  // Shift was held with a key that went down this frame.
  bool shiftDown() const { return shift_; }
  // True while a held key repeats or the pan stick is deflected: the engine keeps running frames.
  bool wantsFrames() const;
  // The right stick's deflection, each way -1..1 (y up); zero when centred.
  Vec2 panAxis() const { return pan_; }
  int controllersConnected() const { return controllers_; }
  float wheelDelta() const { return wheel_; }
  // Files dropped onto the window since the last frame.
  const std::vector<std::string>& droppedFiles() const { return dropped_; }
  Vec2 wheelPosition() const { return wheelPos_; }
  // The characters typed this frame (UTF-8), in order.
  const std::string& typedText() const { return text_; }

  // Whether a text field has the keyboard: the host then takes typed text and sends Backspace as
  // Key::Erase. The field says so each frame it holds the focus.
  void wantText(bool on) { wantText_ = on; }
  bool wantsText() const { return wantText_; }

 private:
  static bool valid(int b) { return b == 0 || b == 1; }
  struct Button { bool down = false, held = false, up = false; };
  struct Finger { int id; Vec2 pos; Vec2 prev; bool began; bool ended; };
  void rebuildTouches();
  // beginFrame's steps. The apply calls take one queued event and say false when it must wait for
  // the next frame (a second press, a release in the frame of its press...).
  void endLastFrame(InputQueue& queue, double now);
  bool applyEvent(const InputEvent& e, double now);
  bool applyPointer(const InputEvent& e);
  bool applyFinger(const InputEvent& e);
  bool applyKey(const InputEvent& e, double now);

  Button buttons_[2];
  Vec2 mouse_;
  Vec2 mousePrev_;
  bool mouseFromFinger_ = false;
  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;
  bool keys_[static_cast<int>(Key::Count)] = {};
  struct Held { bool down = false; bool shift = false; double next = 0; };
  Held held_[static_cast<int>(Key::Count)];
  bool shift_ = false;
  Vec2 pan_;
  int controllers_ = 0;
  float wheel_ = 0;
  Vec2 wheelPos_;
  std::vector<std::string> dropped_;
  std::string text_;
  bool wantText_ = false;
};

// Read-only access for game code; reads the running engine's state.
struct Input {
  static bool getMouseButtonDown(int b);
  static bool getMouseButton(int b);
  static bool getMouseButtonUp(int b);
  static Vec2 mousePosition();
  static int touchCount();
  static const Touch& getTouch(int i);
  static bool getKeyDown(Key k);
  static bool getKey(Key k);
  static bool shiftDown();
  static Vec2 panAxis();
  static int controllersConnected();
  static float wheelDelta();
  static const std::vector<std::string>& droppedFiles();
  static const std::string& typedText();
};

// The logical screen: 1280 units high and 1280 x (width / height) of the output wide, so one
// logical pixel is one UI unit whatever the window's shape (720 on a 9:16 portrait screen).
struct Screen {
  static constexpr int kHeight = 1280;
  // The logical width for an output of w x h real pixels.
  static int widthFor(int w, int h);
  static int width();
  static int height();
};

}  // namespace engine
