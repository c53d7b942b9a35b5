#include "engine/platform/browser/web_host.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <deque>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/storage_fault.h"
#include "engine/platform/device.h"
#include "engine/platform/sdl_host.h"
#include "engine/platform/web_polling.h"
#include "engine/ui/widget.h"
#include "engine/io/player_data.h"

namespace engine {
namespace {

WebHost* gCurrent = nullptr;

// Addresses open in a new tab; the browser decides about pop-ups.
bool openInBrowser(const std::string& address) {
  return EM_ASM_INT({ return window.open(UTF8ToString($0), "_blank", "noopener") !== null ? 1 : 0; },
                    address.c_str()) != 0;
}

}  // namespace

WebHost* WebHost::current() { return gCurrent; }

std::unique_ptr<WebHost> WebHost::create(const Options& options) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log(std::string("browser: no canvas (") + SDL_GetError() + ")");
    return nullptr;
  }
  // The page's style sizes the canvas to the whole page; SDL follows that size (and the pixel
  // ratio) on every resize.
  double cssW = 360, cssH = 640;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  std::unique_ptr<WebHost> host(new WebHost());
  host->window_ = SDL_CreateWindow("Tessera", 0, 0, std::max(1, static_cast<int>(cssW)), std::max(1, static_cast<int>(cssH)),
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!host->window_) {
    log(std::string("browser: the canvas could not be used (") + SDL_GetError() + ")");
    return nullptr;
  }
  // The browser paces presents to the display itself (one frame per animation frame).
  host->sdlRenderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_ACCELERATED);
  if (!host->sdlRenderer_) host->sdlRenderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!host->sdlRenderer_) {
    log(std::string("browser: no renderer (") + SDL_GetError() + ")");
    return nullptr;
  }
  SDL_RendererInfo info;
  int pw = 0, ph = 0;
  SDL_GetRendererOutputSize(host->sdlRenderer_, &pw, &ph);
  if (SDL_GetRendererInfo(host->sdlRenderer_, &info) == 0)
    log("browser: canvas " + std::to_string(static_cast<int>(cssW)) + "x" + std::to_string(static_cast<int>(cssH)) +
        " (" + std::to_string(pw) + "x" + std::to_string(ph) + " pixels), renderer " + info.name);
  host->renderer_ = Renderer::create(host->sdlRenderer_);
  host->engine_ = std::make_unique<Engine>();
  addWebPolling(*host->engine_);
  engine::setDataFolder(*host->engine_, std::make_unique<DataFolder>(options.dataDir));
  engine::setPrefs(*host->engine_, KeyValueStore::open(options.dataDir / "prefs.sqlite3"));
  // Work spread over frames gets half a 60 Hz frame, as in the desktop window.
  host->engine_->setFrameWork({0.008});
  host->input_ = std::make_unique<SdlInputMapper>(*host->engine_);
  host->syncShape();
  Device::setOpener(openInBrowser);
  setStorageNoun("browser's storage");
  // Touch is the main input where the page's main pointer is coarse (a finger) and no fine one
  // (a mouse) is known; texts that speak of taps or keys choose by it.
  Device::setTouchPrimary(EM_ASM_INT({
    return window.matchMedia && matchMedia("(pointer: coarse)").matches && !matchMedia("(any-pointer: fine)").matches ? 1 : 0;
  }) != 0);
  gCurrent = host.get();
  // The page reports what it knows of the storage from now on.
  EM_ASM({ if (Module.hostReady) Module.hostReady(); });
  return host;
}

WebHost::~WebHost() {
  if (gCurrent == this) gCurrent = nullptr;
  input_.reset();
  engine_.reset();
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
}

// The page's shape is the screen's: the logical screen follows the canvas as the window host's
// follows its window.
void WebHost::syncShape() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  input_->setWindowSize(ww, wh);
  // The window is the canvas's CSS size and the UI space is Screen::kHeight units high: what one
  // unit takes on the page, so a layout can size its controls for a finger.
  Device::setCssPxPerUnit(static_cast<float>(std::max(1, wh)) / static_cast<float>(Screen::kHeight));
  if (SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph) != 0) {
    pw = ww;
    ph = wh;
  }
  // SDL keeps the canvas at the screen's density, which only the accelerated renderer fills; the
  // software one draws the window's size, so the canvas gets that size and the page scales it.
  int cw = 0, ch = 0;
  emscripten_get_canvas_element_size("#canvas", &cw, &ch);
  if ((cw != pw || ch != ph) && pw > 0 && ph > 0) emscripten_set_canvas_element_size("#canvas", pw, ph);
  outputW_ = pw;
  outputH_ = ph;
  engine_->setScreenShape(pw, ph);
}

void WebHost::run() {
  last_ = emscripten_get_now() / 1000.0;
  emscripten_set_main_loop_arg([](void* self) { static_cast<WebHost*>(self)->frame(); }, this, 0, 1);
  __builtin_unreachable();
}

void WebHost::frame() {
  const double now = emscripten_get_now() / 1000.0;
  bool any = false;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    any = true;
    const auto a = input_->handle(ev);
    if (a == SdlInputMapper::Action::Redraw) renderer_->invalidate();
    if (a == SdlInputMapper::Action::Resized) {
      renderer_->invalidate();
      syncShape();
    }
  }
  // Still: wait (skipping animation frames) until input arrives or timed work is due.
  if (idle_ && !any && engine_->inputQueue().empty() && now - idleSince_ < engine_->secondsUntilDue()) return;
  const double started = emscripten_get_now();
  const double slept = idle_ ? now - idleSince_ : 0;
  const double dt = std::clamp(now - last_, 0.0, 0.1 + slept);
  last_ = now;
  engine_->frame(dt > 0 ? dt : 1.0 / 60.0);
  // A page cannot close its own tab: asked to quit, the game saves as when sent away and the page
  // says it may be closed (or offers to play on).
  if (engine_->quitRequested() && !quitShown_) {
    quitShown_ = true;
    pageShown(false);
    EM_ASM({ if (Module.onQuit) Module.onQuit(); });
  }
  renderer_->render(*engine_);
  renderer_->present();
  const bool presented = renderer_->stats().presented;
  if (presented) {
    recentFrameMs_.push_back(emscripten_get_now() - started);
    if (recentFrameMs_.size() > 120) recentFrameMs_.pop_front();
  }
  idle_ = !presented && !renderer_->wantsFrame() && engine_->secondsUntilDue() > 0;
  idleSince_ = now;
}

double WebHost::bareFrameMs(int n) {
  n = std::max(1, n);
  const double t0 = emscripten_get_now();
  for (int i = 0; i < n; ++i) {
    renderer_->renderBare();
    renderer_->present();
  }
  const double ms = (emscripten_get_now() - t0) / n;
  renderer_->invalidate();  // the next frame draws the whole picture again
  return ms;
}

void WebHost::pageShown(bool shown) {
  if (pageAway_ == !shown) return;
  pageAway_ = !shown;
  engine_->sendApplicationPause(!shown);
}

std::string WebHost::probe(const std::string& name) const {
  auto num = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::string(buf);
  };
  auto quoted = [](const std::string& t) {
    std::string out = "\"";
    for (char c : t) {
      if (c == '"' || c == '\\') out += '\\';
      if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
  };
  std::string out = "{\"scene\":" + quoted(engine_->activeScene()) + ",\"frame\":" + std::to_string(engine_->frameCount()) +
                    ",\"output\":[" + std::to_string(outputW_) + "," + std::to_string(outputH_) + "]" +
                    ",\"frameMs\":[";
  for (std::size_t i = 0; i < recentFrameMs_.size(); ++i) out += (i ? "," : "") + num(recentFrameMs_[i]);
  out += "],\"objects\":[";
  bool first = true;
  // "parent/" asks for the active children of the first active object named parent.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  const float k = static_cast<float>(wh) / static_cast<float>(Screen::height());
  const bool children = !name.empty() && name.back() == '/';
  const GameObject* parent = children ? engine_->find(name.substr(0, name.size() - 1)) : nullptr;
  if (children && !parent) return out + "]}";
  auto add = [&](const GameObject& o) {
    if (o.destroyed() || !o.activeInHierarchy()) return;
    const Camera* cam = nullptr;
    for (const GameObject* g = &o; g && !cam; g = g->transform.parent()) cam = g->getComponent<Camera>();
    if (!cam) return;
    const Widget* w = o.getComponent<Widget>();
    const Vec2 mn = w ? w->localMin() : Vec2{}, mx = w ? w->localMax() : Vec2{};
    const Affine2 m = o.transform.worldMatrix();
    // Logical pixels (y up, the screen 1280 high and as wide as the page's shape) to the page's
    // CSS pixels (y down).
    auto css = [&](Vec2 local) {
      const Vec2 s = cam->worldToScreen(m.apply(local));
      return Vec2{s.x * k, (static_cast<float>(Screen::height()) - s.y) * k};
    };
    const Vec2 a = css(mn), b = css(mx), c = css({(mn.x + mx.x) / 2, (mn.y + mx.y) / 2});
    out += first ? "" : ",";
    first = false;
    out += "{\"name\":" + quoted(o.name) + ",\"x\":" + num(c.x) + ",\"y\":" + num(c.y) + ",\"w\":" + num(std::abs(b.x - a.x)) + ",\"h\":" +
           num(std::abs(b.y - a.y));
    if (w) {
      const Color& k = w->color();
      out += ",\"color\":[" + num(k.r) + "," + num(k.g) + "," + num(k.b) + "," + num(k.a) + "]";
    }
    if (const auto* l = o.getComponent<Label>()) out += ",\"text\":" + quoted(l->text());
    out += "}";
  };
  if (children) {
    for (const GameObject* c : parent->transform.children()) add(*c);
  } else {
    // "prefix*" asks for every active object whose name starts so.
    const bool prefix = !name.empty() && name.back() == '*';
    const std::string stem = prefix ? name.substr(0, name.size() - 1) : name;
    engine_->forEachObject([&](const GameObject& o) {
      if (prefix ? o.name.rfind(stem, 0) == 0 : o.name == name) add(o);
    });
  }
  return out + "]}";
}

}  // namespace engine

// ---- called by the page (web/shell.js)
extern "C" {

EMSCRIPTEN_KEEPALIVE void tessera_web_back() {
  if (auto* h = engine::WebHost::current()) h->engine().inputQueue().keyDown(engine::Key::Back);
}

// A file the player dropped on the page or picked, already written into the file system.
EMSCRIPTEN_KEEPALIVE void tessera_web_file(const char* path) {
  if (auto* h = engine::WebHost::current(); h && path) h->engine().inputQueue().fileDropped(path);
}

EMSCRIPTEN_KEEPALIVE void tessera_web_page_shown(int shown) {
  if (auto* h = engine::WebHost::current()) h->pageShown(shown != 0);
}

// What the page sees wrong with the browser's storage beneath the data folder ("" once it stores
// again): the player gets the notice, and the files wait in memory (and the page's journal) until
// the storage takes them.
EMSCRIPTEN_KEEPALIVE void tessera_web_storage_problem(const char* problem) {
  const std::string text = problem ? problem : "";
  if (engine::hostStorageProblem() == text) return;
  engine::log(text.empty() ? "browser storage: the browser stores the data folder again" : "browser storage: " + text);
  engine::setHostStorageProblem(text);
  engine::bumpStorageEpoch();
}

// For the browser tests' measurements: the milliseconds of a bare frame (clear and present, the
// frame drawn last kept), the mean of n.
EMSCRIPTEN_KEEPALIVE double tessera_web_bare_frame_ms(int n) {
  auto* h = engine::WebHost::current();
  return h ? h->bareFrameMs(n) : 0;
}

// For the browser tests: the active objects of that name with their rectangles in the page's CSS
// pixels, colours and texts, as JSON. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tessera_web_probe(const char* name) {
  static std::string answer;
  auto* h = engine::WebHost::current();
  answer = h && name ? h->probe(name) : "{}";
  return answer.c_str();
}

}
