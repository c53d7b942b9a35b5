#pragma once
// Holds the game's four clips, each read from its file once. Made from the template "soundSource";
// on waking it registers in Vars::soundSource and survives scene loads.
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/platform/audio.h"

namespace game {

class SoundSource : public engine::Behaviour {
 public:
  std::shared_ptr<engine::AudioClip> snd_btn, snd_select, snd_wrong, snd_clear;
  void awake() override;
  // The clip of a name; unknown names give snd_btn.
  std::shared_ptr<engine::AudioClip> getSnd(const std::string& name) const;
  // The clip of a sound file, read once per process (per assets folder): a holder made again, as
  // a new run of the game makes one, reads nothing. Null (logged) when it cannot be read.
  static std::shared_ptr<engine::AudioClip> loadOnce(const std::string& name);
};

}  // namespace game
