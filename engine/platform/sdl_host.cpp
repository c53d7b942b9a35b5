#include "engine/platform/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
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
#include "engine/platform/web_polling.h"
#include "engine/platform/window_state.h"
#include "engine/io/player_data.h"

namespace engine {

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

namespace {

// Hints SDL reads when its video starts and its window is made.
void hintBeforeVideo(const SdlHost::Options& options) {
  // Fingers come as fingers and the mouse as the mouse: no synthetic doubles either way.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // SDL 2.26 reads the window class and app_id from the environment only (no hint), when the
  // window is made; a value the player or a wrapper set already wins.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.appId.c_str(), 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.appId.c_str(), 0);
  SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
}

// The renderer is chosen before SDL's video starts: the OpenGL probe runs in a child process.
RendererChoice pickRenderer() {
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
  return choice;
}

// Starts SDL's video (and its controllers); false, with a log line, when there is no display.
bool startVideo() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log(std::string("window: no display (") + SDL_GetError() + ")");
    return false;
  }
  // Without a display SDL falls back to a driver whose window nobody sees: a game that would run
  // for ever, invisible. Tests and tools that want one name it in SDL_VIDEODRIVER.
  if (const char* video = SDL_GetCurrentVideoDriver();
      video && (std::string_view(video) == "offscreen" || std::string_view(video) == "dummy")) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked || SDL_strcasecmp(asked, video) != 0) {
      log(std::string("window: no display (SDL fell back to its ") + video + " video driver)");
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
  }
  // Controllers plugged in before the start arrive as device-added events too.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    log(std::string("controllers: not available (") + SDL_GetError() + ")");
  return true;
}

// Where the first window opens: sized to the display, or where the player left it.
struct FirstPlace {
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 0, h = 0;
  bool full = false;
};

FirstPlace firstPlace(const SdlHost::Options& options) {
  SDL_Rect usable{0, 0, 1920, 1080};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  FirstPlace place;
  std::tie(place.w, place.h) = firstWindowSize(usable.w, usable.h);
  place.full = options.fullscreen;
  if (auto saved = options.windowStateFile ? loadWindowState(*options.windowStateFile) : std::nullopt) {
    // Where the player left it, moved onto the display if that has shrunk since.
    const WindowState f = fitWindowState(*saved, usable.x, usable.y, usable.w, usable.h, kMinWindowW, kMinWindowH);
    place.x = f.x;
    place.y = f.y;
    place.w = f.w;
    place.h = f.h;
    place.full = place.full || saved->fullscreen;
  }
  return place;
}

// SDL on X11 shows a software renderer's frames through an OpenGL texture unless told not to:
// that loads the GL driver (with a software GL, a compiler of some 100 MB) to copy one picture.
// X11 can show the frame itself.
void softwareFramebuffer() {
  const char* video = SDL_GetCurrentVideoDriver();
  if (video && std::string_view(video) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// The chosen renderer for the window, or the software one when that cannot be made; null when
// neither can. Says in `choice.why` when it fell back.
SDL_Renderer* makeSdlRenderer(SDL_Window* window, RendererChoice& choice, bool vsync) {
  SDL_Renderer* renderer = nullptr;
  if (choice.software) {
    softwareFramebuffer();
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  } else {
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer = SDL_CreateRenderer(window, -1, rflags);
  }
  if (!renderer) {
    choice.why += "; that renderer could not be made (" + std::string(SDL_GetError()) + "), the software one instead";
    softwareFramebuffer();
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  return renderer;
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::create(const Options& options, bool* noDisplay) {
  if (noDisplay) *noDisplay = false;
  hintBeforeVideo(options);
  RendererChoice choice = pickRenderer();
  if (!startVideo()) {
    if (noDisplay) *noDisplay = true;
    return nullptr;
  }
  const FirstPlace place = firstPlace(options);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (place.full) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<SdlHost> host(new SdlHost());
  host->window_ = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.w, place.h, flags);
  if (!host->window_) {
    log(std::string("window: could not be opened (") + SDL_GetError() + ")");
    return nullptr;
  }
  SDL_SetWindowMinimumSize(host->window_, kMinWindowW, kMinWindowH);
  setWindowIcon(host->window_);
  host->sdlRenderer_ = makeSdlRenderer(host->window_, choice, options.vsync);
  if (!host->sdlRenderer_) {
    log(std::string("window: no renderer (") + SDL_GetError() + ")");
    return nullptr;
  }
  host->noteDisplay(choice.why, place.w, place.h);
  host->startEngine(options);
  host->noteWindowedPlace(place.x, place.y, place.w, place.h);
  host->engine_->setFullscreenShown(place.full);
  host->syncShape();
  return host;
}

void SdlHost::noteDisplay(const std::string& why, int w, int h) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    log(std::string("window: ") + std::to_string(w) + "x" + std::to_string(h) + ", renderer " + info.name +
        (vsync_ ? ", vsync" : "") + " (" + why + ")");
  }
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) refreshHz_ = mode.refresh_rate;
}

void SdlHost::startEngine(const Options& options) {
  fixedFrameSeconds_ = options.fixedFrameSeconds;
  renderer_ = Renderer::create(sdlRenderer_);
  engine_ = std::make_unique<Engine>();
  addWebPolling(*engine_);
  engine::setDataFolder(*engine_, std::make_unique<DataFolder>(options.dataDir));
  engine::setPrefs(*engine_, KeyValueStore::open(options.dataDir / "prefs.sqlite3"));
  // Work spread over frames gets half a 60 Hz frame; a fixed clock counts pieces instead, so
  // a recording and its replay build alike.
  if (options.fixedFrameSeconds <= 0) engine_->setFrameWork({0.008});
  input_ = std::make_unique<SdlInputMapper>(*engine_);
  windowStateFile_ = options.windowStateFile;
}

void SdlHost::noteWindowedPlace(int x, int y, int w, int h) {
  windowedW_ = w;
  windowedH_ = h;
  // A window opened in full screen has its windowed place only from the file.
  if (x != SDL_WINDOWPOS_CENTERED) {
    windowedX_ = x;
    windowedY_ = y;
  } else {
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
  }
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
