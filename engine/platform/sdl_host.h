#pragma once
// The window host: one resizable window sized to the display, whose logical screen follows its
// shape (1280 high, as wide as the window says: no bars); F11 toggles full screen. It owns the
// engine (with the data folder and the key-value store in dataDir), the renderer and the frame
// loop, and turns SDL events into the engine's input queue in logical pixels.
//
// SdlInputMapper (sdl_input_mapper.h) does the event translation on its own, so it can be driven
// without a window.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/sdl_input_mapper.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class HeadlessHost;

// The smallest window the layouts work in.
constexpr int kMinWindowW = 640, kMinWindowH = 480;
// The first window's size on a display whose usable area is usableW x usableH: about 80 % of a
// landscape display in its shape, a 9:16 window filling most of a portrait display's height.
std::pair<int, int> firstWindowSize(int usableW, int usableH);

class SdlHost {
 public:
  struct Options {
    std::filesystem::path dataDir;
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Tessera";
    // The desktop file's id: the window's X11 WM_CLASS and Wayland app_id, so the desktop matches
    // the window to its launcher entry and icon.
    std::string appId = "games.tarnwick.tessera";
    double fixedFrameSeconds = 0;  // > 0: every frame advances the clock by this much (a replay)
    // Where the window's size, position and full screen are kept between runs (window_state.h);
    // none: the window opens sized to the display and nothing is kept.
    std::optional<std::filesystem::path> windowStateFile;
  };
  // Opens the window; nullptr (with a log line) when it cannot, with *noDisplay set when that is
  // for want of a display: SDL cannot start its video, or fell back to a driver that shows nothing
  // (offscreen, dummy) without SDL_VIDEODRIVER asking for it.
  static std::unique_ptr<SdlHost> create(const Options& options, bool* noDisplay = nullptr);
  ~SdlHost();
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  Engine& engine() { return *engine_; }
  Renderer& renderer() { return *renderer_; }
  SDL_Window* window() { return window_; }
  // Runs frames (real time, clamped to 0.1 s a frame) until the window closes, the engine asks
  // to quit, or maxFrames frames have run (0: no limit). Returns the frames run. Frames begin no
  // more often than the display refreshes (FramePacer: 60 Hz when unknown, paced by the clock
  // unless presents are seen to wait for the display). A frame that drew nothing new, with no
  // work due, is followed by a sleep until input arrives or the engine's next timed work is due
  // (at most half a second), so a still window costs next to nothing.
  int run(int maxFrames = 0);
  void toggleFullscreen();
  // Keeps the logical width at `width` whatever the window's shape (a recorded run and its replay);
  // the frame shows that screen centred in the window.
  void pinScreenWidth(int width) { pinnedWidth_ = width; }

 private:
  SdlHost() = default;
  // create's last steps: what the renderer and display give, the engine with its store and input,
  // the windowed place to come back to from full screen.
  void noteDisplay(const std::string& why, int w, int h);
  void startEngine(const Options& options);
  void noteWindowedPlace(int x, int y, int w, int h);
  // The window's size and shape to the input mapper and the engine.
  void syncShape();
  // Full screen on or off, as asked; the engine learns what the window shows.
  void setFullscreen(bool on);
  void saveWindowState() const;
  std::optional<std::filesystem::path> windowStateFile_;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;  // the last windowed place
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  bool vsync_ = false;
  int refreshHz_ = 0;  // 0: the display does not say
  double fixedFrameSeconds_ = 0;
  int pinnedWidth_ = 0;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SdlInputMapper> input_;
};

// The headless run loop: each frame advances the clock by exactly the host's step (1/60 s by
// default) and is drawn by the renderer; stops after `frames` frames or when the engine asks to
// quit. Returns the frames run.
int runHeadless(HeadlessHost& host, Renderer& renderer, int frames);

}  // namespace engine
