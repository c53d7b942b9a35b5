#pragma once
// The window host: one resizable window sized to the display, whose logical screen follows its
// shape (1280 high, as wide as the window says: no bars); F11 toggles full screen. It owns the
// engine (with the data folder and the key-value store in dataDir), the renderer and the frame
// loop, and turns SDL events into the engine's input queue in logical pixels.
//
// SdlInputMapper does the event translation on its own, so it can be driven without a window.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/renderer.h"

union SDL_Event;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;
struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class HeadlessHost;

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
