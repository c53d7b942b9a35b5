#pragma once
// Sound: clips loaded from assets/sounds/<name>.wav and sources that play one clip.
// The mixer opens on first use; a machine without an audio device plays silently and says so
// once in the log (sources then still run their course in game time, so nothing else changes).
#include <memory>
#include <string>

#include "engine/core/behaviour.h"

namespace engine {

class AudioClip {
 public:
  // nullptr (logged) when the file is missing or unreadable.
  static std::shared_ptr<AudioClip> load(const std::string& name);
  const std::string& name() const { return name_; }
  double length() const { return length_; }  // seconds
  struct Data;
  ~AudioClip();

 private:
  AudioClip() = default;
  std::string name_;
  double length_ = 0;
  std::unique_ptr<Data> data_;
  friend class AudioSource;
};

// Plays its clip once (or looping) at a volume; stops when its object dies.
class AudioSource : public Behaviour {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1;
  bool loop = false;
  // Positional settings are kept for a phone build; the desktop mixer plays sounds flat.
  bool logarithmicRolloff = true;
  float dopplerLevel = 1, minDistance = 1, maxDistance = 500;
  void play();
  void stop();
  bool isPlaying() const;
  void onDestroy() override;

 private:
  int channel_ = -1;
  double endTime_ = 0;
};

}  // namespace engine
