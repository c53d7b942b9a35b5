#pragma once
// The sound player: plays each clip on its own short-lived object "Audio: <clip>" under the
// player, and tidies its list of sounds every frame. Creating it also creates the clip holder
// ("soundSource") and the cell pool ("Pool") from their templates.
#include <memory>
#include <vector>

#include "engine/platform/audio.h"
#include "game/services/singleton.h"

namespace game {

struct ClipInfo {
  engine::ComponentRef<engine::AudioSource> source;
  float defaultVolume = 1;
  bool loop = false;
};

class AudioManager : public Singleton<AudioManager> {
 public:
  void awake() override;
  void update() override;
  // Plays clip once at volume; nullptr when sound is off (Vars::snd == 1) or clip is null.
  engine::AudioSource* Play(const std::shared_ptr<engine::AudioClip>& clip, float volume);
  const std::vector<ClipInfo>& activeAudio() const { return _activeAudio; }

 private:
  std::vector<ClipInfo> _activeAudio;
};

// What every button handler does: the player's instance plays the holder's clip for name at
// volume 1. Does nothing while the app is quitting.
void playSound(const std::string& name);

}  // namespace game
