#include "engine/platform/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/renderer_choice.h"
#include "engine/platform/headless_host.h"
#include "engine/platform/quit_signal.h"
#include "engine/platform/window_icon.h"
#include "engine/platform/window_state.h"
#include "engine/io/player_data.h"

namespace engine {
namespace {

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
  if (k >= SDLK_0 && k <= SDLK_9) {
    out = static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
    return true;
  }
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
    out = static_cast<Key>(static_cast<int>(Key::Digit1) + (k - SDLK_KP_1));
    return true;
  }
  if (k == SDLK_KP_0) {
    out = Key::Digit0;
    return true;
  }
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

float axisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.f, -1.f, 1.f); }

}  // namespace

std::pair<int, int> firstWindowSize(int usableW, int usableH) {
  if (usableW <= 0 || usableH <= 0) return {1280, 800};
  int w, h;
  if (usableW >= usableH) {
    // A landscape monitor: most of it, in its own shape.
    w = static_cast<int>(std::lround(usableW * 0.8));
    h = static_cast<int>(std::lround(usableH * 0.8));
  } else {
    // A portrait monitor: a 9:16 window filling most of its height.
    h = static_cast<int>(std::lround(std::min(usableH * 0.9, usableW * 0.95 * 16.0 / 9.0)));
    w = h * 9 / 16;
  }
  return {std::max(w, std::min(kMinWindowW, usableW)), std::max(h, std::min(kMinWindowH, usableH))};
}

Vec2 SdlInputMapper::logical(int x, int y) const {
  const float k = windowH_ > 0 ? static_cast<float>(kLogicalH) / static_cast<float>(windowH_) : 1.0f;
  // A pinned screen narrower or wider than the window sits at its centre.
  const float shift = pinnedWidth_ > 0 ? (static_cast<float>(pinnedWidth_) - static_cast<float>(windowW_) * k) / 2 : 0;
  return {static_cast<float>(x) * k + shift, kLogicalH - static_cast<float>(y) * k};
}

Vec2 SdlInputMapper::logicalFinger(float nx, float ny) const {
  if (pinnedWidth_ > 0 && windowH_ > 0) {
    const float k = static_cast<float>(kLogicalH) / static_cast<float>(windowH_);
    const float shown = static_cast<float>(windowW_) * k;
    return {nx * shown + (static_cast<float>(pinnedWidth_) - shown) / 2, (1 - ny) * kLogicalH};
  }
  return {nx * static_cast<float>(engine_.screenWidth()), (1 - ny) * kLogicalH};
}

void SdlInputMapper::setWindowSize(int w, int h, int pinnedWidth) {
  windowW_ = w;
  windowH_ = h;
  pinnedWidth_ = pinnedWidth;
}

SdlInputMapper::~SdlInputMapper() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.handle);
}

void SdlInputMapper::setAxisKey(Pad& pad, int slot, Key k, bool on) {
  if (pad.axisKeys[slot] == on) return;
  pad.axisKeys[slot] = on;
  InputQueue& q = engine_.inputQueue();
  if (on) q.keyPress(k);
  else q.keyUp(k);
}

void SdlInputMapper::handleAxis(Pad& pad, int axis, float v) {
  auto dir = [&](int slot, Key k, float amount) { setAxisKey(pad, slot, k, pad.axisKeys[slot] ? amount > kOff : amount > kOn); };
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: dir(0, Key::Left, -v); dir(1, Key::Right, v); break;
    case SDL_CONTROLLER_AXIS_LEFTY: dir(2, Key::Up, -v); dir(3, Key::Down, v); break;  // SDL's y grows downwards
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: dir(4, Key::Minus, v); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: dir(5, Key::Plus, v); break;
    case SDL_CONTROLLER_AXIS_RIGHTX:
    case SDL_CONTROLLER_AXIS_RIGHTY: {
      (axis == SDL_CONTROLLER_AXIS_RIGHTX ? pad.pan.x : pad.pan.y) = axis == SDL_CONTROLLER_AXIS_RIGHTY ? -v : v;
      Vec2 p = pad.pan;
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

void SdlInputMapper::openController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    log(std::string("controller: could not be opened (") + SDL_GetError() + ")");
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (pads_.count(id)) {
    SDL_GameControllerClose(c);
    return;
  }
  pads_[id].handle = c;
  const char* name = SDL_GameControllerName(c);
  log(std::string("controller connected: ") + (name ? name : "unnamed"));
  engine_.inputQueue().controllers(static_cast<int>(pads_.size()));
}

void SdlInputMapper::closeController(int instanceId) {
  auto it = pads_.find(instanceId);
  if (it == pads_.end()) return;
  // Whatever it held goes up with it.
  for (int slot = 0; slot < 6; ++slot) {
    static constexpr Key kSlotKeys[6] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::Minus, Key::Plus};
    setAxisKey(it->second, slot, kSlotKeys[slot], false);
  }
  for (Key k : it->second.buttonsHeld) engine_.inputQueue().keyUp(k);
  if (!(it->second.sentPan == Vec2{0, 0})) engine_.inputQueue().pan({0, 0});
  SDL_GameControllerClose(it->second.handle);
  pads_.erase(it);
  log("controller disconnected");
  engine_.inputQueue().controllers(static_cast<int>(pads_.size()));
}

int SdlInputMapper::fingerSlot(std::int64_t sdlFinger, bool create) {
  if (auto it = fingers_.find(sdlFinger); it != fingers_.end()) return it->second;
  if (!create) return -1;
  // The lowest free small id, as a phone numbers its fingers.
  int id = 0;
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (const auto& [k, v] : fingers_) taken = taken || v == id;
    if (!taken) break;
  }
  fingers_[sdlFinger] = id;
  return id;
}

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
  InputQueue& q = engine_.inputQueue();
  switch (ev.type) {
    case SDL_QUIT:
      return Action::Quit;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID) break;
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
      if (ev.drop.file) {
        q.fileDropped(ev.drop.file);
        SDL_free(ev.drop.file);
      }
      break;
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      float steps = static_cast<float>(ev.wheel.y);
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      q.wheel(steps, logical(mx, my));
      break;
    }
    case SDL_FINGERDOWN: {
      int id = fingerSlot(ev.tfinger.fingerId, true);
      q.fingerDown(id, logicalFinger(ev.tfinger.x, ev.tfinger.y));
      break;
    }
    case SDL_FINGERMOTION: {
      int id = fingerSlot(ev.tfinger.fingerId, false);
      if (id >= 0) q.fingerMove(id, logicalFinger(ev.tfinger.x, ev.tfinger.y));
      break;
    }
    case SDL_FINGERUP: {
      int id = fingerSlot(ev.tfinger.fingerId, false);
      if (id >= 0) q.fingerUp(id, logicalFinger(ev.tfinger.x, ev.tfinger.y));
      fingers_.erase(ev.tfinger.fingerId);
      break;
    }
    case SDL_KEYDOWN: {
      if (ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) return Action::ToggleFullscreen;
      Key k;
      // While typing, letters and digits are the field's: they arrive as text.
      const bool typing = engine_.input().wantsText();
      if (typing && ev.key.keysym.sym != SDLK_BACKSPACE && ev.key.keysym.sym != SDLK_ESCAPE &&
          ev.key.keysym.sym != SDLK_TAB && ev.key.keysym.sym != SDLK_RETURN && ev.key.keysym.sym != SDLK_KP_ENTER)
        break;
      // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (outside text fields).
      if (!typing && (ev.key.keysym.mod & KMOD_CTRL) != 0 && (ev.key.keysym.sym == SDLK_z || ev.key.keysym.sym == SDLK_y)) {
        const bool redo = ev.key.keysym.sym == SDLK_y || (ev.key.keysym.mod & KMOD_SHIFT) != 0;
        if (!ev.key.repeat) q.keyDown(redo ? Key::Redo : Key::Undo);
        break;
      }
      if (!keyFor(ev.key.keysym.sym, k, typing)) break;
      // The engine repeats held keys itself, at the same pace for a keyboard and a controller.
      if (!ev.key.repeat) q.keyPress(k, (ev.key.keysym.mod & KMOD_SHIFT) != 0);
      break;
    }
    case SDL_KEYUP: {
      Key k;
      if (keyFor(ev.key.keysym.sym, k, false)) q.keyUp(k);
      if (ev.key.keysym.sym == SDLK_BACKSPACE) q.keyUp(Key::Erase);
      break;
    }
    case SDL_TEXTINPUT:
      if (engine_.input().wantsText()) q.text(ev.text.text);
      break;
    case SDL_CONTROLLERDEVICEADDED:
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
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      return Action::Redraw;  // drawn textures were lost
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
          updateBackground(true, focused_);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          updateBackground(false, focused_);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          updateBackground(minimised_, false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          updateBackground(false, true);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          return Action::Quit;
        case SDL_WINDOWEVENT_EXPOSED:
          return Action::Redraw;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return Action::Resized;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return Action::None;
}

std::unique_ptr<SdlHost> SdlHost::create(const Options& options, bool* noDisplay) {
  if (noDisplay) *noDisplay = false;
  // Fingers come as fingers and the mouse as the mouse: no synthetic doubles either way.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // SDL 2.26 reads the window class and app_id from the environment only (no hint), when the
  // window is made; a value the player or a wrapper set already wins.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.appId.c_str(), 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.appId.c_str(), 0);
  SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
  // The renderer is chosen before SDL's video starts: the OpenGL probe runs in a child process.
  RendererChoice choice;
  const char* hinted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const std::string setting = Settings::get("window.renderer", "auto");
  if (hinted && *hinted && setting == "auto") {
    choice = {std::string_view(hinted) == "software", std::string("SDL_RENDER_DRIVER = ") + hinted};
  } else if (setting == "auto") {
    // Asked once a process: the display stays the same, and a probe forked after SDL's video has
    // run once in this process leaves the next start of it without its X11 driver.
    static std::string gl, probeError;
    static bool probed = false;
    if (!probed) gl = probeGlRenderer(probeError);
    probed = true;
    choice = chooseRenderer(setting, gl);
    if (gl.empty()) choice.why += " (" + probeError + ")";
  } else {
    choice = chooseRenderer(setting, "");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log(std::string("window: no display (") + SDL_GetError() + ")");
    if (noDisplay) *noDisplay = true;
    return nullptr;
  }
  // Without a display SDL falls back to a driver whose window nobody sees: a game that would run
  // for ever, invisible. Tests and tools that want one name it in SDL_VIDEODRIVER.
  if (const char* video = SDL_GetCurrentVideoDriver();
      video && (std::string_view(video) == "offscreen" || std::string_view(video) == "dummy")) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked || SDL_strcasecmp(asked, video) != 0) {
      log(std::string("window: no display (SDL fell back to its ") + video + " video driver)");
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (noDisplay) *noDisplay = true;
      return nullptr;
    }
  }
  // Controllers plugged in before the start arrive as device-added events too.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    log(std::string("controllers: not available (") + SDL_GetError() + ")");
  SDL_Rect usable{0, 0, 1920, 1080};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  auto [w, h] = firstWindowSize(usable.w, usable.h);
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  bool full = options.fullscreen;
  if (auto saved = options.windowStateFile ? loadWindowState(*options.windowStateFile) : std::nullopt) {
    // Where the player left it, moved onto the display if that has shrunk since.
    const WindowState f = fitWindowState(*saved, usable.x, usable.y, usable.w, usable.h, kMinWindowW, kMinWindowH);
    x = f.x;
    y = f.y;
    w = f.w;
    h = f.h;
    full = full || saved->fullscreen;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (full) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<SdlHost> host(new SdlHost());
  host->window_ = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
  if (!host->window_) {
    log(std::string("window: could not be opened (") + SDL_GetError() + ")");
    return nullptr;
  }
  SDL_SetWindowMinimumSize(host->window_, kMinWindowW, kMinWindowH);
  setWindowIcon(host->window_);
  // SDL on X11 shows a software renderer's frames through an OpenGL texture unless told not to:
  // that loads the GL driver (with a software GL, a compiler of some 100 MB) to copy one picture.
  // X11 can show the frame itself.
  auto softwareFramebuffer = [] {
    const char* video = SDL_GetCurrentVideoDriver();
    if (video && std::string_view(video) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  };
  if (choice.software) {
    softwareFramebuffer();
    host->sdlRenderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
  } else {
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    host->sdlRenderer_ = SDL_CreateRenderer(host->window_, -1, rflags);
  }
  if (!host->sdlRenderer_) {
    choice.why += "; that renderer could not be made (" + std::string(SDL_GetError()) + "), the software one instead";
    softwareFramebuffer();
    host->sdlRenderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!host->sdlRenderer_) {
    log(std::string("window: no renderer (") + SDL_GetError() + ")");
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(host->sdlRenderer_, &info) == 0) {
    host->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    log(std::string("window: ") + std::to_string(w) + "x" + std::to_string(h) + ", renderer " + info.name +
        (host->vsync_ ? ", vsync" : "") + " (" + choice.why + ")");
  }
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(host->window_, &mode) == 0 && mode.refresh_rate > 0) host->refreshHz_ = mode.refresh_rate;
  host->fixedFrameSeconds_ = options.fixedFrameSeconds;
  host->renderer_ = Renderer::create(host->sdlRenderer_);
  host->engine_ = std::make_unique<Engine>();
  engine::setDataFolder(*host->engine_, std::make_unique<DataFolder>(options.dataDir));
  engine::setPrefs(*host->engine_, KeyValueStore::open(options.dataDir / "prefs.sqlite3"));
  // Work spread over frames gets half a 60 Hz frame; a fixed clock counts pieces instead, so
  // a recording and its replay build alike.
  if (options.fixedFrameSeconds <= 0) host->engine_->setFrameWork({0.008});
  host->input_ = std::make_unique<SdlInputMapper>(*host->engine_);
  host->windowStateFile_ = options.windowStateFile;
  host->windowedW_ = w;
  host->windowedH_ = h;
  // A window opened in full screen has its windowed place only from the file.
  if (x != SDL_WINDOWPOS_CENTERED) {
    host->windowedX_ = x;
    host->windowedY_ = y;
  } else {
    SDL_GetWindowPosition(host->window_, &host->windowedX_, &host->windowedY_);
  }
  host->engine_->setFullscreenShown(full);
  host->syncShape();
  return host;
}

SdlHost::~SdlHost() {
  saveWindowState();
  input_.reset();
  engine_.reset();
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
}

namespace {

// Where the window's frame is: SDL reports the client area's corner, but a window manager places
// a new window's frame at the position asked for (its decorations around it). Saving the
// client's corner would move the window by the decorations at every launch; the frame's corner
// comes back where it was. Without a window manager there are no decorations and both agree.
void framePosition(SDL_Window* w, int& x, int& y) {
  SDL_GetWindowPosition(w, &x, &y);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) == 0) {
    x -= left;
    y -= top;
  }
}

}  // namespace

void SdlHost::syncShape() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    windowedW_ = ww;
    windowedH_ = wh;
    framePosition(window_, windowedX_, windowedY_);
  }
  input_->setWindowSize(ww, wh);
  if (SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph) != 0) {
    pw = ww;
    ph = wh;
  }
  if (pinnedWidth_ > 0) {
    // Events are mapped as the pinned screen sits in the window: centred, 1280 high.
    input_->setWindowSize(ww, wh, pinnedWidth_);
    return;
  }
  engine_->setScreenShape(pw, ph);
}

void SdlHost::toggleFullscreen() { setFullscreen((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0); }

void SdlHost::setFullscreen(bool on) {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (on != full) {
    if (!full) framePosition(window_, windowedX_, windowedY_);
    // The windowed place, before the resizes that follow report the full screen's.
    const int x = windowedX_, y = windowedY_, w = windowedW_, h = windowedH_;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      log(std::string("window: full screen could not be changed (") + SDL_GetError() + ")");
    // A window manager sizes the window either way; without one nobody does, and the window
    // would keep the other size: it is sized here.
    SDL_Rect display{};
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (on && SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) == 0) {
      int cw = 0, ch = 0;
      SDL_GetWindowSize(window_, &cw, &ch);
      if (cw != display.w || ch != display.h) {
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
      }
    } else if (!on && w > 0 && h > 0) {
      SDL_SetWindowSize(window_, w, h);
      SDL_SetWindowPosition(window_, x, y);
      windowedW_ = w;
      windowedH_ = h;
      windowedX_ = x;
      windowedY_ = y;
    }
  }
  engine_->setFullscreenShown((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
}

void SdlHost::saveWindowState() const {
  if (!windowStateFile_ || !window_) return;
  WindowState s{windowedX_, windowedY_, windowedW_, windowedH_, false};
  s.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!s.fullscreen) {
    framePosition(window_, s.x, s.y);
    SDL_GetWindowSize(window_, &s.w, &s.h);
  }
  engine::saveWindowState(*windowStateFile_, s);
}

int SdlHost::run(int maxFrames) {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto clock = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
  FramePacer pacer(refreshHz_, vsync_);
  constexpr double kLongestSleep = 0.5;
  double last = clock();
  int frames = 0;
  bool quit = false;
  bool idle = false;
  double nextStart = last;  // when the next frame may begin
  auto handle = [&](const SDL_Event& ev) {
    auto a = input_->handle(ev);
    if (a == SdlInputMapper::Action::Quit) quit = true;
    if (a == SdlInputMapper::Action::ToggleFullscreen) toggleFullscreen();
    if (a == SdlInputMapper::Action::Redraw) renderer_->invalidate();
    if (a == SdlInputMapper::Action::Resized) {
      renderer_->invalidate();
      syncShape();
    }
  };
  // Waits until `until`, taking input as it comes; with `anyEvent` the first event ends the wait.
  auto waitUntil = [&](double until, bool anyEvent) {
    SDL_Event ev;
    for (double left = until - clock(); left > 0 && !quit; left = until - clock()) {
      const int ms = std::max(1, static_cast<int>(std::ceil(left * 1000)));
      const bool got = SDL_WaitEventTimeout(&ev, ms) != 0;
      if (got) handle(ev);
      if (got && anyEvent) break;
    }
  };
  while (!quit && (maxFrames <= 0 || frames < maxFrames)) {
    double slept = 0;
    if (idle) {
      // Nothing changed and nothing is due: wait for input or the next timed work.
      const double wait = std::min(engine_->secondsUntilDue(), kLongestSleep);
      if (wait > 0.002) {
        const double t0 = clock();
        waitUntil(t0 + wait, true);
        slept = clock() - t0;
        pacer.resume();
      }
    } else {
      // Frames begin no more often than the display refreshes (see FramePacer).
      const double t0 = clock();
      waitUntil(nextStart, false);
      slept = clock() - t0;
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
    if (quit || quitOnSignal(*engine_)) break;
    const double start = clock();
    // After a sleep the clock catches up with the time slept, so timed work comes due on time.
    const double dt = std::clamp(start - last, 0.0, 0.1 + slept);
    last = start;
    engine_->frame(fixedFrameSeconds_ > 0 ? fixedFrameSeconds_ : dt > 0 ? dt : pacer.period());
    if (auto want = engine_->takeFullscreenRequest()) setFullscreen(*want);
    // A text field with the keyboard gets typed text (and a phone its on-screen keyboard).
    if (engine_->input().wantsText() != (SDL_IsTextInputActive() == SDL_TRUE)) {
      if (engine_->input().wantsText()) SDL_StartTextInput();
      else SDL_StopTextInput();
    }
    renderer_->render(*engine_);
    const double beforePresent = clock();
    renderer_->present();
    const double presentEnd = clock();
    const double presentSeconds = presentEnd - beforePresent;
    ++frames;
    if (engine_->quitRequested()) break;
    const bool presented = renderer_->stats().presented;
    // A hidden window's present may return at once or never wait: paced by time then.
    nextStart = pacer.frameDone(start, presented && !input_->backgrounded(), presentSeconds, presentEnd);
    idle = !presented && !renderer_->wantsFrame() && engine_->secondsUntilDue() > 0;
  }
  // Closing never loses a painting: the run ends as every run does.
  engine_->endRun();
  return frames;
}

int runHeadless(HeadlessHost& host, Renderer& renderer, int frames) {
  int n = 0;
  while (n < frames) {
    host.frame();
    renderer.render(host.engine());
    renderer.present();
    ++n;
    if (host.engine().quitRequested()) break;
  }
  return n;
}

}  // namespace engine
