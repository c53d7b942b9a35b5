/*
 * Translates SDL events into calls on the engine's InputQueue, with positions in logical pixels
 * whose y grows upwards. handle sorts each event by type and passes it to a helper; what the host
 * itself must act on comes back as an Action instead. Positions depend on the last setWindowSize,
 * so the host has to call it again when the window's size changes. Held stick directions, held
 * buttons, finger ids and the window's focus are remembered here, so a controller that goes away
 * releases its keys and the engine hears of the background only when that state flips.
 */
#include "engine/platform/sdl_input_mapper.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// The scale between window and logical pixels is taken from the height alone.
constexpr int kLogicalH = Screen::kHeight;

// Backspace is Back, or Erase while a text field has the keyboard (`typing`).
bool keyFor(SDL_Keycode k, Key& out, bool typing = false) {
  switch (k) {
    case SDLK_BACKSPACE:
      out = typing ? Key::Erase : Key::Back;
      return true;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      out = Key::Back;
      return true;
    case SDLK_HOME:
    case SDLK_AC_HOME:
      out = Key::Home;
      return true;
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_PLUS:
    case SDLK_EQUALS:  // + without shift on most layouts
    case SDLK_KP_PLUS: out = Key::Plus; return true;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: out = Key::Minus; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_UP: out = Key::Up; return true;
    case SDLK_DOWN: out = Key::Down; return true;
    case SDLK_TAB: out = Key::Tab; return true;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: out = Key::Return; return true;
    case SDLK_PAGEUP: out = Key::PageUp; return true;
    case SDLK_PAGEDOWN: out = Key::PageDown; return true;
    case SDLK_b: out = Key::B; return true;
    case SDLK_e: out = Key::E; return true;
    case SDLK_m: out = Key::M; return true;
    case SDLK_p: out = Key::P; return true;
    case SDLK_s: out = Key::S; return true;
    case SDLK_g: out = Key::G; return true;
    default:
      break;
  }
  // The digit keycodes are consecutive, so an offset works as long as Digit0 to Digit9 are
  // consecutive in Key too: SDLK_7 gives Digit0 + 7.
  if (k >= SDLK_0 && k <= SDLK_9) {
    out = static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
    return true;
  }
  // SDL numbers the keypad 1 to 9 and then 0, so zero lies outside this range and has its own test
  // below; SDLK_KP_3 gives Digit1 + 2.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
    out = static_cast<Key>(static_cast<int>(Key::Digit1) + (k - SDLK_KP_1));
    return true;
  }
  if (k == SDLK_KP_0) {
    out = Key::Digit0;
    return true;
  }
  // out has not been written here, so callers must test the result before they read their key.
  return false;
}

// A controller's buttons as the keys they stand for: the d-pad moves, A presses or paints, B is
// back, X finds the next cell, the shoulders step the palette, Start pauses, Y undoes (with a
// shoulder held, redoes), Back redoes and a press of the left stick opens the shop.
bool keyForButton(int button, Key& out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = Key::Left; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = Key::Right; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = Key::Up; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = Key::Down; return true;
    case SDL_CONTROLLER_BUTTON_A: out = Key::Return; return true;
    case SDL_CONTROLLER_BUTTON_B: out = Key::Back; return true;
    case SDL_CONTROLLER_BUTTON_X: out = Key::Space; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = Key::PageUp; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = Key::PageDown; return true;
    case SDL_CONTROLLER_BUTTON_START: out = Key::P; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = Key::Undo; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = Key::Redo; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = Key::G; return true;
    default: return false;
  }
}

// Stick and trigger thresholds: a direction is pressed past kOn and let go below kOff, so a
// stick resting near the line does not chatter.
constexpr float kOn = 0.5f, kOff = 0.3f, kDeadZone = 0.2f;

// A Sint16 reaches -32768, which lands just below -1 after the division; the clamp makes both ends
// exact.
float axisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.f, -1.f, 1.f); }

}  // namespace

// Scales by logical height over window height and flips y, so the window's top edge becomes
// kLogicalH. Until a height is set, k is 1, which also avoids dividing by zero.
Vec2 SdlInputMapper::logical(int x, int y) const {
  const float k = windowH_ > 0 ? static_cast<float>(kLogicalH) / static_cast<float>(windowH_) : 1.0f;
  // A pinned screen narrower or wider than the window sits at its centre.
  const float shift = pinnedWidth_ > 0 ? (static_cast<float>(pinnedWidth_) - static_cast<float>(windowW_) * k) / 2 : 0;
  // With k = 2, a window 1000 wide shows 2000 logical pixels; pinned to 1600, shift is (1600 -
  // 2000) / 2 = -200, so window x 100 lands on logical 0.
  return {static_cast<float>(x) * k + shift, kLogicalH - static_cast<float>(y) * k};
}

// Fingers come as fractions of the window. With a pinned width the fraction spans what the window
// shows, not the pinned screen, and the same centring as in logical is added, so mouse and finger
// agree on the same spot.
Vec2 SdlInputMapper::logicalFinger(float nx, float ny) const {
  if (pinnedWidth_ > 0 && windowH_ > 0) {
    const float k = static_cast<float>(kLogicalH) / static_cast<float>(windowH_);
    const float shown = static_cast<float>(windowW_) * k;
    return {nx * shown + (static_cast<float>(pinnedWidth_) - shown) / 2, (1 - ny) * kLogicalH};
  }
  // Without a pinned width the engine's own screen width is taken to fill the window.
  return {nx * static_cast<float>(engine_.screenWidth()), (1 - ny) * kLogicalH};
}

// Affects only events handled afterwards; a pinnedWidth of 0 turns the centring off.
void SdlInputMapper::setWindowSize(int w, int h, int pinnedWidth) {
  windowW_ = w;
  windowH_ = h;
  pinnedWidth_ = pinnedWidth;
}

// Closes the controllers still open without sending key releases. SDL must still be running here,
// so the mapper has to go before SDL quits.
SdlInputMapper::~SdlInputMapper() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.handle);
}

// Turns a level into edges: axis events keep coming while a stick moves, and only a change of the
// slot's flag reaches the queue. A slot must be given the same key each time, or the release would
// go to another key than the press.
void SdlInputMapper::setAxisKey(Pad& pad, int slot, Key k, bool on) {
  if (pad.axisKeys[slot] == on) return;
  pad.axisKeys[slot] = on;
  InputQueue& q = engine_.inputQueue();
  if (on) q.keyPress(k);
  else q.keyUp(k);
}

void SdlInputMapper::handleAxis(Pad& pad, int axis, float v) {
  // A slot that is up needs more than kOn, and one that is down stays so above kOff: 0.4 holds a
  // direction but does not start one. The two directions of a stick axis get opposite signs, so v
  // = -0.8 is 0.8 for Left and -0.8 for Right.
  auto dir = [&](int slot, Key k, float amount) { setAxisKey(pad, slot, k, pad.axisKeys[slot] ? amount > kOff : amount > kOn); };
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: dir(0, Key::Left, -v); dir(1, Key::Right, v); break;
    case SDL_CONTROLLER_AXIS_LEFTY: dir(2, Key::Up, -v); dir(3, Key::Down, v); break;  // SDL's y grows downwards
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: dir(4, Key::Minus, v); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: dir(5, Key::Plus, v); break;
    // The two axes arrive in separate events, so pad.pan keeps the raw pair and each event
    // replaces one half. y is negated to grow upwards.
    case SDL_CONTROLLER_AXIS_RIGHTX:
    case SDL_CONTROLLER_AXIS_RIGHTY: {
      (axis == SDL_CONTROLLER_AXIS_RIGHTX ? pad.pan.x : pad.pan.y) = axis == SDL_CONTROLLER_AXIS_RIGHTY ? -v : v;
      Vec2 p = pad.pan;
      // The dead zone works on a copy, one axis at a time, and the result is compared with the
      // last pan sent. A stick trembling around its centre thus sends nothing, while letting it go
      // sends a single zero pan.
      if (std::abs(p.x) < kDeadZone) p.x = 0;
      if (std::abs(p.y) < kDeadZone) p.y = 0;
      if (!(p == pad.sentPan)) {
        pad.sentPan = p;
        engine_.inputQueue().pan(p);
      }
      break;
    }
    default: break;
  }
}

// Takes a device index, which SDL may reassign when controllers come and go. Later events carry
// the instance id, so that is the key in pads_.
void SdlInputMapper::openController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    log(std::string("controller: could not be opened (") + SDL_GetError() + ")");
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  // Opening a controller that is already open raises SDL's reference count, so this close gives
  // back just the extra reference and the stored handle stays valid.
  if (pads_.count(id)) {
    SDL_GameControllerClose(c);
    return;
  }
  pads_[id].handle = c;
  const char* name = SDL_GameControllerName(c);
  // SDL may have no name and return null, which std::string cannot be built from.
  log(std::string("controller connected: ") + (name ? name : "unnamed"));
  engine_.inputQueue().controllers(static_cast<int>(pads_.size()));
}

void SdlInputMapper::closeController(int instanceId) {
  auto it = pads_.find(instanceId);
  if (it == pads_.end()) return;
  // Whatever it held goes up with it.
  for (int slot = 0; slot < 6; ++slot) {
    // The order must match the slots handleAxis uses; setAxisKey sends nothing for a slot that is
    // not down.
    static constexpr Key kSlotKeys[6] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::Minus, Key::Plus};
    setAxisKey(it->second, slot, kSlotKeys[slot], false);
  }
  for (Key k : it->second.buttonsHeld) engine_.inputQueue().keyUp(k);
  // Without this the queue's last pan from the removed controller would stay non-zero.
  if (!(it->second.sentPan == Vec2{0, 0})) engine_.inputQueue().pan({0, 0});
  // The handle is read from the map entry, so closing has to come before the erase.
  SDL_GameControllerClose(it->second.handle);
  pads_.erase(it);
  log("controller disconnected");
  engine_.inputQueue().controllers(static_cast<int>(pads_.size()));
}

// Gives SDL's 64-bit finger ids small ones that stay the same until the finger lifts. Without
// create, an unknown finger yields -1 and the caller drops its event.
int SdlInputMapper::fingerSlot(std::int64_t sdlFinger, bool create) {
  if (auto it = fingers_.find(sdlFinger); it != fingers_.end()) return it->second;
  if (!create) return -1;
  // The lowest free small id, as a phone numbers its fingers.
  int id = 0;
  // The break skips the ++id, so id stops at the first value not in use: with 0 and 2 taken it
  // returns 1, and the next new finger gets 3.
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (const auto& [k, v] : fingers_) taken = taken || v == id;
    if (!taken) break;
  }
  fingers_[sdlFinger] = id;
  return id;
}

// Both flags are stored even when nothing is sent. If minimising also brings a focus loss, the
// first of the two events flips backgrounded() and notifies the engine, and the second leaves the
// result as it was.
void SdlInputMapper::updateBackground(bool minimised, bool focused) {
  const bool was = backgrounded();
  minimised_ = minimised;
  focused_ = focused;
  const bool now = backgrounded();
  if (was == now) return;
  engine_.sendApplicationPause(now);
  engine_.sendApplicationFocus(!now);
}

SdlInputMapper::Action SdlInputMapper::handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      return Action::Quit;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_DROPFILE:
      handleMouse(ev);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      handleFinger(ev);
      break;
    case SDL_KEYDOWN:
      return handleKeyDown(ev);
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      handleKeyUpOrText(ev);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      handleController(ev);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      return Action::Redraw;  // drawn textures were lost
    case SDL_WINDOWEVENT:
      return handleWindow(ev.window.event);
    default:
      break;
  }
  return Action::None;
}

void SdlInputMapper::handleMouse(const SDL_Event& ev) {
  InputQueue& q = engine_.inputQueue();
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL can make mouse events out of touches; they carry this id and are dropped, because
      // handleFinger reports the same touch.
      if (ev.button.which == SDL_TOUCH_MOUSEID) break;
      // The middle and extra buttons give -1 and are ignored.
      int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
      if (b < 0) break;
      if (ev.type == SDL_MOUSEBUTTONDOWN)
        q.pointerDown(b, logical(ev.button.x, ev.button.y));
      else
        q.pointerUp(b, logical(ev.button.x, ev.button.y));
      break;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.which != SDL_TOUCH_MOUSEID) q.pointerMove(logical(ev.motion.x, ev.motion.y));
      break;
    case SDL_DROPFILE:
      // SDL leaves this string to the receiver to free, so the pointer is dead once the queue call
      // is done.
      if (ev.drop.file) {
        q.fileDropped(ev.drop.file);
        SDL_free(ev.drop.file);
      }
      break;
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
      // The wheel acts where the mouse is now, so its position is asked from SDL and mapped like
      // any other.
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      float steps = static_cast<float>(ev.wheel.y);
      // A flipped wheel reports the opposite sign; turning it back gives both settings the same
      // meaning.
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      q.wheel(steps, logical(mx, my));
      break;
    }
    default:
      break;
  }
}

void SdlInputMapper::handleFinger(const SDL_Event& ev) {
  InputQueue& q = engine_.inputQueue();
  switch (ev.type) {
    case SDL_FINGERDOWN: {
      int id = fingerSlot(ev.tfinger.fingerId, true);
      q.fingerDown(id, logicalFinger(ev.tfinger.x, ev.tfinger.y));
      break;
    }
    case SDL_FINGERMOTION: {
      int id = fingerSlot(ev.tfinger.fingerId, false);
      // A finger whose press was not seen has no slot, so its motion is dropped.
      if (id >= 0) q.fingerMove(id, logicalFinger(ev.tfinger.x, ev.tfinger.y));
      break;
    }
    case SDL_FINGERUP: {
      int id = fingerSlot(ev.tfinger.fingerId, false);
      if (id >= 0) q.fingerUp(id, logicalFinger(ev.tfinger.x, ev.tfinger.y));
      // Erasing comes after the last report and frees the small id for the next finger.
      fingers_.erase(ev.tfinger.fingerId);
      break;
    }
    default:
      break;
  }
}

// The order of the tests matters: F11 works even inside a text field, then the field filters the
// keys, and only what passes is looked up as a shortcut or a Key.
SdlInputMapper::Action SdlInputMapper::handleKeyDown(const SDL_Event& ev) {
  InputQueue& q = engine_.inputQueue();
  if (ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) return Action::ToggleFullscreen;
  Key k;
  // While typing, letters and digits are the field's: they arrive as text.
  const bool typing = engine_.input().wantsText();
  // The keys let through steer the field instead of adding characters. The arrows, Home and the
  // paging keys stop here as well.
  if (typing && ev.key.keysym.sym != SDLK_BACKSPACE && ev.key.keysym.sym != SDLK_ESCAPE &&
      ev.key.keysym.sym != SDLK_TAB && ev.key.keysym.sym != SDLK_RETURN && ev.key.keysym.sym != SDLK_KP_ENTER)
    return Action::None;
  // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (outside text fields).
  if (!typing && (ev.key.keysym.mod & KMOD_CTRL) != 0 && (ev.key.keysym.sym == SDLK_z || ev.key.keysym.sym == SDLK_y)) {
    const bool redo = ev.key.keysym.sym == SDLK_y || (ev.key.keysym.mod & KMOD_SHIFT) != 0;
    // No keyUp follows this one: keyFor knows neither z nor y, so handleKeyUpOrText passes over
    // their release.
    if (!ev.key.repeat) q.keyDown(redo ? Key::Redo : Key::Undo);
    return Action::None;
  }
  if (!keyFor(ev.key.keysym.sym, k, typing)) return Action::None;
  // The engine repeats held keys itself, at the same pace for a keyboard and a controller.
  if (!ev.key.repeat) q.keyPress(k, (ev.key.keysym.mod & KMOD_SHIFT) != 0);
  return Action::None;
}

void SdlInputMapper::handleKeyUpOrText(const SDL_Event& ev) {
  InputQueue& q = engine_.inputQueue();
  if (ev.type == SDL_TEXTINPUT) {
    if (engine_.input().wantsText()) q.text(ev.text.text);
    return;
  }
  Key k;
  // The release does not ask whether a field is active, since that may have changed after the
  // press and the key must still come up.
  if (keyFor(ev.key.keysym.sym, k, false)) q.keyUp(k);
  // Backspace may have gone down as Back or as Erase, so both are released.
  if (ev.key.keysym.sym == SDLK_BACKSPACE) q.keyUp(Key::Erase);
}

void SdlInputMapper::handleController(const SDL_Event& ev) {
  InputQueue& q = engine_.inputQueue();
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // which is a device index when a controller is added, but an instance id when one is
      // removed.
      openController(ev.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      closeController(ev.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = pads_.find(ev.cbutton.which);
      Key k;
      if (it == pads_.end() || !keyForButton(ev.cbutton.button, k)) break;
      auto& held = it->second.buttonsHeld;
      if (ev.type == SDL_CONTROLLERBUTTONDOWN) {
        // Noted once per key, so that closeController can release what is still down if the
        // controller goes away.
        if (std::find(held.begin(), held.end(), k) == held.end()) held.push_back(k);
        q.keyPress(k);
      } else {
        std::erase(held, k);
        q.keyUp(k);
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto it = pads_.find(ev.caxis.which);
      if (it != pads_.end()) handleAxis(it->second, ev.caxis.axis, axisValue(ev.caxis.value));
      break;
    }
    default:
      break;
  }
}

SdlInputMapper::Action SdlInputMapper::handleWindow(int windowEvent) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_MINIMIZED:
      updateBackground(true, focused_);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      // The focus flag is kept, so a window restored without focus still counts as background.
      updateBackground(false, focused_);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      updateBackground(minimised_, false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // A window that gains focus is showing, so this clears the minimised flag even if no restore
      // event came.
      updateBackground(false, true);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      return Action::Quit;
    case SDL_WINDOWEVENT_EXPOSED:
      return Action::Redraw;
    // SDL sends this for changes made by the user and by the program alike. The new size is not
    // read here; the caller passes it to setWindowSize.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return Action::Resized;
    default:
      break;
  }
  return Action::None;
}

}  // namespace engine
