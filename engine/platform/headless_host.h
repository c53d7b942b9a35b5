#pragma once
// A host without a window, for tests and headless runs: a fake clock that advances by a fixed
// step per frame, scripted input pushed through the same queue the window host uses, and a
// private data folder (a fresh temporary one unless given) with a real key-value store file.
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/engine.h"

namespace engine {

class HeadlessHost {
 public:
  struct Options {
    std::optional<std::filesystem::path> dataDir;  // none: a new temporary folder, removed at the end
    double frameSeconds = 1.0 / 60.0;
  };
  HeadlessHost();
  explicit HeadlessHost(Options options);
  ~HeadlessHost();

  Engine& engine() { return *engine_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  double frameSeconds() const { return options_.frameSeconds; }

  // Runs one frame of frameSeconds (or dt).
  void frame();
  void frame(double dt);
  void frames(int n);
  // Runs frames until at least `seconds` of game time have passed.
  void advance(double seconds);

  // Scripted input in logical screen pixels (720 x 1280, origin bottom-left). Each call only
  // queues; the next frame applies it.
  void pointerDown(Vec2 p, int button = 0) { engine_->inputQueue().pointerDown(button, p); }
  void pointerMove(Vec2 p) { engine_->inputQueue().pointerMove(p); }
  void pointerUp(Vec2 p, int button = 0) { engine_->inputQueue().pointerUp(button, p); }
  // Press, one frame, release, one frame.
  void click(Vec2 p);
  // Two fingers from a0/b0 to a1/b1 over `steps` frames, then lifted.
  void pinch(Vec2 a0, Vec2 b0, Vec2 a1, Vec2 b1, int steps = 10);
  void backKey() { engine_->inputQueue().keyDown(Key::Back); }
  void key(Key k, bool shift = false) { engine_->inputQueue().keyDown(k, shift); }
  // A key held down from the next frame until keyUp (held arrows repeat).
  void keyPress(Key k) { engine_->inputQueue().keyPress(k); }
  void keyUp(Key k) { engine_->inputQueue().keyUp(k); }
  // Characters typed on the keyboard (UTF-8), for the next frame; erase() is Backspace in a field.
  void type(const std::string& text) { engine_->inputQueue().text(text); }
  void erase() { engine_->inputQueue().keyDown(Key::Erase); }
  void dropFile(const std::string& path) { engine_->inputQueue().fileDropped(path); }
  void wheel(float steps, Vec2 at) { engine_->inputQueue().wheel(steps, at); }
  void appPause(bool paused) { engine_->sendApplicationPause(paused); }
  void appFocus(bool focused) { engine_->sendApplicationFocus(focused); }

  // Reopens the store and data folder as a fresh run of the app would, in a new engine.
  void restart();

 private:
  void makeEngine();
  Options options_;
  std::filesystem::path dataDir_;
  bool ownsDir_ = false;
  std::unique_ptr<Engine> engine_;
};

}  // namespace engine
