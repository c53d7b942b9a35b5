#pragma once
// SDL's events turned into the engine's input queue, in logical pixels; apart from the window, so it
// can be driven without one.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/engine.h"

union SDL_Event;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace engine {

// SDL events to engine input. Mouse coordinates arrive in window coordinates, y down, and are
// scaled by 1280 / the window's height (setWindowSize; unset, they are taken as logical pixels);
// fingers arrive normalised to the logical screen. Left button =
// pointer 0, right = pointer 1; Escape, Backspace (Key::Erase while a text field has the keyboard) and AC_BACK = Key::Back; typed text while a field wants it; Home = Key::Home; digit
// keys; Tab, Return, Page Up/Down, the arrows, + and -, and the letters of engine::Key, each held
// until its release (with Shift noted); the wheel. Minimising or losing focus sends pause(true) +
// focus(false) once; coming back sends pause(false) + focus(true).
//
// Controllers (SDL's GameController API; the subsystem must be initialised) are opened as they are
// added and closed as they go: d-pad and left stick = the arrows, A = Return, B = Back, X = Space,
// LB / RB = Page Up / Down, LT / RT = - / +, Start = P, all held as keys are; the right stick is
// the pan axis. The engine hears how many are connected.
class SdlInputMapper {
 public:
  explicit SdlInputMapper(Engine& engine) : engine_(engine) {}
  ~SdlInputMapper();
  SdlInputMapper(const SdlInputMapper&) = delete;
  SdlInputMapper& operator=(const SdlInputMapper&) = delete;
  // Redraw: the window's picture was lost and must be drawn whole again; Resized: also its shape
  // may have changed.
  enum class Action : std::uint8_t { None, Quit, ToggleFullscreen, Redraw, Resized };
  Action handle(const SDL_Event& event);
  bool backgrounded() const { return minimised_ || !focused_; }
  // The window's size in the coordinates its mouse events use; a pinned logical width (> 0) sits
  // centred in it.
  void setWindowSize(int w, int h, int pinnedWidth = 0);

 private:
  Vec2 logical(int x, int y) const;
  Vec2 logicalFinger(float nx, float ny) const;
  int windowW_ = 0, windowH_ = 0, pinnedWidth_ = 0;
  struct Pad {
    SDL_GameController* handle = nullptr;
    bool axisKeys[6] = {};  // left, right, up, down from the left stick; the two triggers
    std::vector<Key> buttonsHeld;
    Vec2 pan, sentPan;
  };
  // handle's steps, one per kind of event.
  void handleMouse(const SDL_Event& event);
  void handleFinger(const SDL_Event& event);
  Action handleKeyDown(const SDL_Event& event);
  void handleKeyUpOrText(const SDL_Event& event);
  void handleController(const SDL_Event& event);
  Action handleWindow(int windowEvent);
  void updateBackground(bool minimised, bool focused);
  int fingerSlot(std::int64_t sdlFinger, bool create);
  void openController(int deviceIndex);
  void closeController(int instanceId);
  void handleAxis(Pad& pad, int axis, float value);
  void setAxisKey(Pad& pad, int slot, Key k, bool on);
  Engine& engine_;
  bool minimised_ = false, focused_ = true;
  std::map<std::int64_t, int> fingers_;
  std::map<int, Pad> pads_;
};

}  // namespace engine
