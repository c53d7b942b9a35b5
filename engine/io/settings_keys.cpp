// The registry of settings keys, and the keys the engine itself reads: the device profile and the
// addresses it opens for the player. The layers above register their own keys at start.
#include <algorithm>

#include "engine/io/settings.h"

namespace engine {
namespace {

// Choice rows end with their allowed values split by `|`, and the third field is one of them:
// `auto` is in `auto|gpu|software`. These rows seed the registry without a duplicate check, so a
// key must appear here only once.
const SettingInfo kEngineKeys[] = {
    {"device.platform", SettingKind::Choice, "linux", "both",
     "The device profile: `linux` plays as the desktop game, `android` as the phone build (both "
     "advert networks, the phone's adverts and captions).",
     "linux|android"},
    {"device.country", SettingKind::Country, "from the locale", "both",
     "Two-letter country code: on the android profile it picks the captions' language (Korea, Japan, else "
     "English) and the reward client's country (the reward client runs on the android profile in Korea only); "
     "without it the country comes from `LC_ALL`, `LC_MESSAGES` or `LANG`. On the linux profile the captions "
     "follow the locale's language instead (see Language below)."},
    {"device.installed_apps", SettingKind::List, "", "both",
     "Package ids (comma-separated) the device reports as installed; the cross-promotion screen greys "
     "them out."},
    {"device.app.*", SettingKind::Address, "", "both",
     "Address opened to launch the app with that package id (`device.app.com.example.app = "
     "https://...`)."},
    {"more.developer_page", SettingKind::Address, "market://search?q=pub:tarnwick", "android",
     "The maker's page in the phone's store, opened from the cross-promotion screen's \"More games\"."},
    {"more.developer_web_page", SettingKind::Address, "https://tarnwick.games/", "linux",
     "The maker's web page, opened from the cross-promotion screen's \"More games\"."},
    {"store.web_page", SettingKind::Address, "https://tarnwick.games/apps/{id}", "linux",
     "An app's web page, opened instead of its store page; `{id}` stands for its (percent-encoded) "
     "package id."},
    {"window.renderer", SettingKind::Choice, "auto", "both",
     "Which renderer draws the window: `gpu` (SDL's accelerated one), `software` (SDL's own), or `auto`: the "
     "software one where OpenGL would run on the CPU (llvmpipe, softpipe, swrast), the GPU otherwise. The log "
     "says which was chosen and why.",
     "auto|gpu|software"},
};

// The first call builds the list, so the engine's rows come before registered ones even when a
// layer registers before anyone reads. Appending to a deque keeps references to present entries
// valid, but not iterators, so don't register keys while looping over the list.
std::deque<SettingInfo>& registry() {
  static std::deque<SettingInfo> keys(std::begin(kEngineKeys), std::end(kEngineKeys));
  return keys;
}

}  // namespace

// The first entry for a key wins: a later one with an equal key is dropped whole, and nothing
// reports it.
void registerSettingKeys(std::span<const SettingInfo> keys) {
  auto& r = registry();
  // The list is searched afresh for each key, so a repeat within the same span is dropped too.
  for (const auto& k : keys)
    if (std::none_of(r.begin(), r.end(), [&](const SettingInfo& have) { return have.key == k.key; })) r.push_back(k);
}

// A live view, not a copy: keys registered later show up in it.
const std::deque<SettingInfo>& settingKeys() { return registry(); }

}  // namespace engine
