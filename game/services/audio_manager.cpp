#include "game/services/audio_manager.h"

#include <algorithm>

#include "engine/io/resources.h"
#include "game/services/sound_source.h"
#include "game/state/vars.h"

namespace game {

void AudioManager::awake() {
  _activeAudio.clear();
  transform().localPosition = {0, 0, 0};
  // The clip holder and the cell pool come to life with the player. A missing template is one
  // log line from instantiate and nothing more.
  if (!Vars::soundSource.get())
    if (engine::GameObject* holder = engine::Resources::instantiate("soundSource")) holder->name = "soundSource";
  if (engine::GameObject* pool = engine::Resources::instantiate("ObjectPool")) pool->name = "Pool";
}

void AudioManager::update() {
  std::vector<std::size_t> finished;
  for (std::size_t i = 0; i < _activeAudio.size(); ++i)
    if (!_activeAudio[i].source) finished.push_back(i);
  for (auto it = finished.rbegin(); it != finished.rend(); ++it)
    _activeAudio.erase(_activeAudio.begin() + static_cast<std::ptrdiff_t>(*it));
}

engine::AudioSource* AudioManager::Play(const std::shared_ptr<engine::AudioClip>& clip, float volume) {
  if (Vars::snd == 1 || !clip) return nullptr;
  engine::GameObject* obj = engine().createObject("Audio: " + clip->name(), &gameObject());
  obj->transform.localPosition = {0, 0, 0};  // at the player, as its child
  auto* source = obj->addComponent<engine::AudioSource>();
  source->logarithmicRolloff = true;
  source->dopplerLevel = 0.2f;
  source->minDistance = 150;
  source->maxDistance = 1500;
  source->clip = clip;
  source->loop = false;
  source->volume = volume;
  source->play();
  engine().destroy(obj, clip->length());
  ClipInfo info;
  info.source = source;
  info.defaultVolume = volume;
  _activeAudio.push_back(info);
  return source;
}

void playSound(const std::string& name) {
  AudioManager* player = AudioManager::Instance();
  if (!player) return;
  // Asking for the player first has made the clip holder, so it is there from the first sound on.
  SoundSource* holder = Vars::soundSource.get();
  if (!holder) return;
  player->Play(holder->getSnd(name), 1);
}

}  // namespace game
