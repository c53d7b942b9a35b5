#include "engine/platform/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/io/log.h"
#include "engine/io/settings.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/renderer_choice.h"
#include "engine/platform/headless_host.h"
#include "engine/platform/window_icon.h"

namespace engine {
namespace {

constexpr int kLogicalW = 720, kLogicalH = 1280;

Vec2 logical(int x, int y) { return {static_cast<float>(x), static_cast<float>(kLogicalH - y)}; }
Vec2 logicalFinger(float nx, float ny) { return {nx * kLogicalW, (1 - ny) * kLogicalH}; }

bool keyFor(SDL_Keycode k, Key& out) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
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

}  // namespace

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
      // SDL_GetMouseState reports window pixels; the renderer's scale maps them to logical ones.
      float lx = static_cast<float>(mx), ly = static_cast<float>(my);
      if (SDL_Window* w = SDL_GetWindowFromID(ev.wheel.windowID))
        if (SDL_Renderer* r = SDL_GetRenderer(w)) SDL_RenderWindowToLogical(r, mx, my, &lx, &ly);
      q.wheel(steps, {lx, kLogicalH - ly});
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
      if (!keyFor(ev.key.keysym.sym, k)) break;
      // Held arrows and zoom keys repeat; every other key acts once per press.
      const bool repeats = k == Key::Plus || k == Key::Minus || k == Key::Left || k == Key::Right || k == Key::Up || k == Key::Down;
      if (!ev.key.repeat || repeats) q.keyDown(k);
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
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return Action::Redraw;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return Action::None;
}

std::unique_ptr<SdlHost> SdlHost::create(const Options& options) {
  // Fingers come as fingers and the mouse as the mouse: no synthetic doubles either way.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The renderer is chosen before SDL's video starts: the OpenGL probe runs in a child process.
  RendererChoice choice;
  const char* hinted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const std::string setting = Settings::get("window.renderer", "auto");
  if (hinted && *hinted && setting == "auto") {
    choice = {std::string_view(hinted) == "software", std::string("SDL_RENDER_DRIVER = ") + hinted};
  } else if (setting == "auto") {
    std::string probeError;
    const std::string gl = probeGlRenderer(probeError);
    choice = chooseRenderer(setting, gl);
    if (gl.empty()) choice.why += " (" + probeError + ")";
  } else {
    choice = chooseRenderer(setting, "");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log(std::string("window: no display (") + SDL_GetError() + ")");
    return nullptr;
  }
  // Portrait 9:16 filling most of the usable display height.
  SDL_Rect usable{0, 0, 1080, 1920};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  int h = static_cast<int>(std::min(usable.h * 0.9, usable.w * 0.9 * 16.0 / 9.0));
  h = std::max(h, 640);
  int w = std::max(360, h * 9 / 16);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<SdlHost> host(new SdlHost());
  host->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!host->window_) {
    log(std::string("window: could not be opened (") + SDL_GetError() + ")");
    return nullptr;
  }
  SDL_SetWindowMinimumSize(host->window_, 360, 640);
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
  host->engine_->setDataFolder(std::make_unique<DataFolder>(options.dataDir));
  host->engine_->setPrefs(KeyValueStore::open(options.dataDir / "prefs.sqlite3"));
  // Work spread over frames gets half a 60 Hz frame; a fixed clock counts pieces instead, so
  // a recording and its replay build alike.
  if (options.fixedFrameSeconds <= 0) host->engine_->setFrameWork({0.008});
  host->input_ = std::make_unique<SdlInputMapper>(*host->engine_);
  return host;
}

SdlHost::~SdlHost() {
  input_.reset();
  engine_.reset();
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void SdlHost::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
    if (quit) break;
    const double start = clock();
    // After a sleep the clock catches up with the time slept, so timed work comes due on time.
    const double dt = std::clamp(start - last, 0.0, 0.1 + slept);
    last = start;
    engine_->frame(fixedFrameSeconds_ > 0 ? fixedFrameSeconds_ : dt > 0 ? dt : pacer.period());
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
  // A phone sends an app to the background before it closes; screens save their progress then.
  // Do the same when the window closes, so closing never loses a painting.
  if (!input_->backgrounded()) engine_->sendApplicationPause(true);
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
