#include "engine/platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace engine {

struct AudioClip::Data {
  Mix_Chunk* chunk = nullptr;
  ~Data() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

AudioClip::~AudioClip() = default;

namespace {

// The mixer, opened on first use. Without a device everything still runs, silently.
struct Mixer {
  bool tried = false;
  bool open = false;
  int channels = 0;
  std::vector<std::uint64_t> owner;  // channel -> the source that last started on it

  bool ensure() {
    if (tried) return open;
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      log(std::string("audio: no audio device, sounds play silently (") + SDL_GetError() + ")");
      return false;
    }
    open = true;
    grow(32);
    return true;
  }
  void grow(int n) {
    channels = Mix_AllocateChannels(n);
    owner.resize(static_cast<std::size_t>(std::max(channels, 0)), 0);
  }
};

Mixer& mixer() {
  static Mixer m;
  return m;
}

// Seconds of PCM audio in a RIFF/WAVE file, from its "fmt " and "data" chunks.
std::optional<double> wavLength(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  auto u32 = [](const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); };
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  double bytesPerSecond = 0;
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) return std::nullopt;
    const std::uint32_t size = u32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
      bytesPerSecond = static_cast<double>(u32(fmt + 8));  // the byte rate field
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (bytesPerSecond <= 0) return std::nullopt;
      return size / bytesPerSecond;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::load(const std::string& name) {
  const auto file = Resources::findFile("sounds/" + name, ".wav");
  if (file.empty()) {
    log("sound not found: " + name);
    return nullptr;
  }
  // The length comes from the file itself, so it is the same with or without a device.
  auto length = wavLength(file);
  if (!length) {
    log("sound could not be read: " + name);
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = name;
  clip->length_ = *length;
  clip->data_ = std::make_unique<Data>();
  if (mixer().ensure()) {
    clip->data_->chunk = Mix_LoadWAV(file.string().c_str());
    if (!clip->data_->chunk) log("sound could not be decoded by the mixer: " + name);
  }
  return clip;
}

void AudioSource::play() {
  if (!clip) return;
  stop();
  // Game time decides when a sound is over, so runs without a device behave the same.
  endTime_ = loop ? std::numeric_limits<double>::infinity() : engine().time() + clip->length();
  Mixer& m = mixer();
  if (!m.ensure() || !clip->data_ || !clip->data_->chunk) return;
  int ch = Mix_PlayChannel(-1, clip->data_->chunk, loop ? -1 : 0);
  if (ch < 0 && m.channels > 0) {
    // Every channel is busy: make room so that sounds keep overlapping.
    m.grow(m.channels * 2);
    ch = Mix_PlayChannel(-1, clip->data_->chunk, loop ? -1 : 0);
  }
  if (ch < 0) return;
  channel_ = ch;
  if (static_cast<std::size_t>(ch) < m.owner.size()) m.owner[static_cast<std::size_t>(ch)] = componentId();
  Mix_Volume(ch, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void AudioSource::stop() {
  endTime_ = 0;
  Mixer& m = mixer();
  // Only halt the channel while this source still owns it: a finished channel may carry another sound now.
  if (channel_ >= 0 && m.open && static_cast<std::size_t>(channel_) < m.owner.size() &&
      m.owner[static_cast<std::size_t>(channel_)] == componentId()) {
    Mix_HaltChannel(channel_);
    m.owner[static_cast<std::size_t>(channel_)] = 0;
  }
  channel_ = -1;
}

bool AudioSource::isPlaying() const {
  return clip && engine().time() < endTime_;
}

void AudioSource::onDestroy() { stop(); }

}  // namespace engine
