#pragma once
// What the benchmarks share: the shipped assets (atlas, fonts, pictures) for every screen, one
// frame as the game runs it (engine frame, software drawing at 720 x 1280, present), checks that a
// screen really draws its sprites and text, and timing and memory readings.
#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/headless_host.h"
#include "game/game.h"
#include "game/state/vars.h"

namespace bench {

// Makes the shipped assets folder the current one, with its atlas loaded. Every benchmark starts
// with it, so no figure depends on which benchmark ran before. Empty, or what is missing.
std::string useRealAssets();

// Opens the game screen on `picture` of size group `tapNum`, as the title does after the run's
// start; false when the scene is missing.
inline bool openLevel(engine::Engine& e, int picture, int tapNum) {
  game::Vars::reset();
  game::registerGame();
  game::Vars::screenWid = 1;
  game::Vars::init();
  game::Vars::selectLevel = picture;
  game::Vars::tapNum = tapNum;
  return e.loadSceneNow("LEVEL");
}

// Seconds f() takes.
template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A headless run with the software renderer: frame() is one frame of the game loop. The assets
// are set first: the renderer opens its fonts from them when it is made.
struct Drawn {
  std::string error = useRealAssets();  // empty, or why the figures would not be honest
  engine::HeadlessHost host;
  std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createHeadless();
  engine::Engine& engine() { return host.engine(); }
  void draw() {
    renderer->render(host.engine());
    renderer->present();
  }
  void frame() {
    host.frame();
    draw();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Frames for `secs` of game time.
  void advance(double secs) {
    const double end = host.engine().time() + secs;
    while (host.engine().time() < end) frame();
  }
  double timedFrame() {
    return seconds([&] { frame(); });
  }
};

// Empty when the last drawn frame shows the screen's art: the atlas has pages, the fonts are the
// shipped ones and at least `share` of the screen is not black (the game's screens fill it; without
// their sprites a quarter of it is lit). Otherwise what is wrong.
std::string checkDrawn(engine::Renderer& r, double share = 0.8);
// Empty when the last drawn frame shows the sprite on the object named `object` (the first active
// one; drawn by the UI camera): inside its rectangle the picture is not one flat colour and a good
// part of it differs from what lies just around it. A transparent or missing atlas fails it.
// Otherwise what is wrong.
std::string checkSprite(engine::Renderer& r, engine::Engine& e, const std::string& object);
// checkSprite for several objects: the first fault, or empty.
std::string checkSprites(engine::Renderer& r, engine::Engine& e, std::initializer_list<const char*> objects);
// The colour of one logical screen pixel (origin bottom-left) of the last drawn frame.
engine::Color pixelAt(engine::Renderer& r, engine::Vec2 screen);

// Stops the benchmark with `error` unless it is empty; true when it stopped.
inline bool failed(benchmark::State& state, const std::string& error) {
  if (error.empty()) return false;
  state.SkipWithError(error.c_str());
  return true;
}

// The most memory this process has held in RAM (VmHWM), in megabytes; -1 when unknown.
double peakMegabytes();

// The peak memory scenario in a window, run as its own process (--peak-memory): prints
// "title_mb N" and "board_mb N". `which`: the renderer (0 the default choice, 1 software, 2 the
// accelerated one forced). Returns the exit status.
int peakMemoryRun(int which);

}  // namespace bench
