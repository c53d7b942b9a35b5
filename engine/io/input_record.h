#pragma once
// Recorded input: every event a host queues, with the frame that applies it, and the app's trips to
// the background, written as small text so a bug report carries its own reproduction and tests can
// replay real play. The file also keeps the run's seed, its frame step, its first scene and the
// settings in force (never a secret one).
//
//   tessera-input 1
//   seed 1234
//   frame-seconds 0.0166666675
//   scene MAIN
//   screen 2276               (the logical screen's width; absent: 720, a portrait phone)
//   set device.platform=android
//   12 down 0 360 640        (frame, event; positions in logical screen pixels)
//   13 move 0 362.5 641
//   14 up 0 362.5 641
//   20 key back               (a key pressed once: back, home, 0-9, space, plus, minus, the arrows,
//                              tab, return, pageup, pagedown, b, e, m, p, s, erase; "shift" after it)
//   22 text red%20fox         (typed text, UTF-8: a space, '%', '#' or control byte as %XX)
//   21 press return           (a key that stays down until its "release return")
//   25 pan 0.5 -1             (the right stick's deflection; "controllers N" when one comes or goes)
//   30 wheel 1 360 640
//   31 fdown 2 100 200        (fmove, fup: a finger's id)
//   40 pause 1                (focus 0/1 likewise)
//   end 600
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/input.h"

namespace engine {

class Engine;

struct Recording {
  struct Entry {
    enum class Kind : std::uint8_t { Input, Pause, Focus };
    std::uint64_t frame = 0;
    Kind kind = Kind::Input;
    InputEvent event{};
    bool on = false;  // Pause and Focus
  };
  std::uint64_t seed = 0;
  double frameSeconds = 1.0 / 60.0;
  std::optional<std::string> scene;
  std::optional<int> screenWidth;  // the run's logical width: a replay lays its screens out the same
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<Entry> entries;  // in frame order
  std::uint64_t endFrame = 0;  // the run's last frame
  // No run is longer than a day at 60 frames a second: a later frame is a damaged or hostile file
  // (a replay of it would run for days).
  static constexpr std::uint64_t kMaxFrames = 24ull * 60 * 60 * 60;

  // Parses a recording; on a fault returns nullopt with `error` naming the line and what was expected.
  static std::optional<Recording> parse(std::string_view text, std::string& error);
  static std::optional<Recording> load(const std::filesystem::path& path, std::string& error);
  std::string text() const;
};

// One line of a recording for an entry (no frame number).
std::string recordingLine(const Recording::Entry& e);

// Writes the engine's input to a file as it happens (each line flushed, so a run that is killed
// still leaves its input); the end line is written when the recorder goes.
class InputRecorder {
 public:
  struct Header {
    std::uint64_t seed = 0;
    double frameSeconds = 1.0 / 60.0;
    std::optional<std::string> scene;
    std::optional<int> screenWidth;
  };
  static std::unique_ptr<InputRecorder> start(Engine& engine, const std::filesystem::path& path, const Header& header,
                                              std::string& error);
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

 private:
  InputRecorder(Engine& e) : engine_(e) {}
  void write(const Recording::Entry& e);
  Engine& engine_;
  std::ofstream out_;
  std::uint64_t lastFrame_ = 0;
};

// Feeds a recording's events into the engine, each at the start of its frame.
class InputPlayer {
 public:
  InputPlayer(Engine& engine, Recording recording);
  ~InputPlayer();
  InputPlayer(const InputPlayer&) = delete;
  InputPlayer& operator=(const InputPlayer&) = delete;
  const Recording& recording() const { return recording_; }
  bool finished() const { return next_ >= recording_.entries.size(); }

 private:
  void beforeApply();
  Engine& engine_;
  Recording recording_;
  std::size_t next_ = 0;
  int poller_ = 0;
};

}  // namespace engine
