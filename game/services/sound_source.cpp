/*
 * Keeps loaded clips in a process-wide cache and hands them out by name through the holder in
 * Vars::soundSource.
 */
#include "game/services/sound_source.h"

#include <filesystem>
#include <map>
#include <utility>

#include "engine/io/resources.h"
#include "game/state/vars.h"

namespace game {

void SoundSource::awake() {
  Vars::soundSource = this;
  gameObject().dontDestroyOnLoad();
}

std::shared_ptr<engine::AudioClip> SoundSource::loadOnce(const std::string& name) {
  static std::map<std::pair<std::filesystem::path, std::string>, std::shared_ptr<engine::AudioClip>> loaded;
  // A name asked for the first time gets a null entry here, which the next line takes as not
  // loaded.
  auto& clip = loaded[{engine::Resources::root(), name}];
  if (!clip) clip = engine::AudioClip::load(name);  // a failure is tried again next time
  return clip;
}

std::shared_ptr<engine::AudioClip> SoundSource::getSnd(const std::string& name) const {
  // Only an unknown name keeps this default; a known name whose clip failed to load gives null.
  std::shared_ptr<engine::AudioClip> clip = snd_btn;
  if (name == "snd_btn") clip = snd_btn;
  if (name == "snd_select") clip = snd_select;
  if (name == "snd_wrong") clip = snd_wrong;
  if (name == "snd_clear") clip = snd_clear;
  return clip;
}

}  // namespace game
