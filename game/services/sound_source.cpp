/*
 * Publishes the clip holder in Vars::soundSource, where playSound() finds it, and picks its clips
 * by name, starting from snd_btn so that no name is left without an answer.
 */
#include "game/services/sound_source.h"

#include "game/state/vars.h"

namespace game {

void SoundSource::awake() {
  Vars::soundSource = this;
  gameObject().dontDestroyOnLoad();
}

std::shared_ptr<engine::AudioClip> SoundSource::getSnd(const std::string& name) const {
  std::shared_ptr<engine::AudioClip> clip = snd_btn;
  if (name == "snd_btn") clip = snd_btn;
  if (name == "snd_select") clip = snd_select;
  if (name == "snd_wrong") clip = snd_wrong;
  if (name == "snd_clear") clip = snd_clear;
  return clip;
}

}  // namespace game
