#pragma once
// The browser host: the game in a page's canvas. It owns the engine (data folder and key-value store
// in dataDir, which the page keeps in the browser's storage), the renderer and the frame loop,
// which it hands to the browser (one frame per animation frame). The canvas fills the page and
// follows its size at the screen's real pixel density; SDL's events go through the same mapper as
// the desktop window's, so touches, mouse, wheel and keys reach the engine's input queue alike.
//
// The page (web/shell.js) talks back through a few exported functions: the browser's back button,
// a file dropped or picked, the page going away, and the browser's storage refusing writes.
#include <filesystem>
#include <deque>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/gfx/renderer.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class SdlInputMapper;

class WebHost {
 public:
  struct Options {
    std::filesystem::path dataDir;
  };
  // Opens the canvas; nullptr (with a log line) when the browser gives no renderer.
  static std::unique_ptr<WebHost> create(const Options& options);
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  Engine& engine() { return *engine_; }
  // Hands the frame loop to the browser and does not return.
  [[noreturn]] void run();
  // One frame: events, the engine's frame, drawing. A frame with nothing to do, nothing due and
  // nothing drawn last time is skipped, so an idle page costs next to nothing.
  void frame();
  // The page goes away (reload, closed tab, kept in the back-forward cache) or comes back: screens
  // save then, as when a phone app is sent away.
  void pageShown(bool shown);

  // The active objects named `name` as JSON: the scene, the frame, the renderer's output size, the milliseconds of the last
  // frames that showed a new picture, and per object its rectangle in
  // the page's CSS pixels, its widget colour and label text (what the browser tests look at).
  // "prefix*" matches names by their start, "parent/" lists the children of the object named parent.
  std::string probe(const std::string& name) const;

  // The mean milliseconds of n bare frames (clear and present), for measurements.
  double bareFrameMs(int n);

  static WebHost* current();

 private:
  WebHost() = default;
  void syncShape();
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SdlInputMapper> input_;
  double last_ = 0;
  double idleSince_ = 0;
  bool idle_ = false;
  bool pageAway_ = false;
  bool quitShown_ = false;
  int outputW_ = 0, outputH_ = 0;  // the pixels the renderer draws, which the canvas is given
  std::deque<double> recentFrameMs_;  // frames that showed a new picture, newest last
};

}  // namespace engine
