// The keys the game reads. docs/settings.md describes the same list; tests/app/settings_reference_test
// checks both against each other and against the reads in the code.
#include "engine/io/settings.h"

namespace engine {

const std::vector<SettingInfo>& settingKeys() {
  using K = SettingKind;
  static const std::vector<SettingInfo> keys = {
      {"device.platform", K::Choice, "linux", "both",
       "The device profile: `linux` plays as the desktop game, `android` as the phone build (both advert "
       "networks, the phone's adverts and captions).",
       "linux|android"},
      {"device.country", K::Country, "from the locale", "both",
       "Two-letter country code that picks the captions' language and the reward client's country; without "
       "it the country comes from LC_ALL, LC_MESSAGES or LANG."},
      {"device.installed_apps", K::List, "", "both",
       "Package ids the device reports as installed; the cross-promotion screen greys them out."},
      {"device.app.*", K::Address, "", "both",
       "Address opened to launch the app with that package id (`device.app.com.example.app = https://...`)."},
      {"app.package_id", K::Text, "com.tarnwick.tessera", "both",
       "This game's own package id: left out of the cross-promotion list, used in the store address."},
      {"more.apps", K::List, "the built-in list of 20 games", "both",
       "Package ids the cross-promotion screen shows, in a shuffled order."},
      {"more.developer_page", K::Address, "market://search?q=pub:tarnwick", "android",
       "The maker's page in the phone's store, opened from the cross-promotion screen's \"More games\"."},
      {"more.developer_web_page", K::Address, "https://tarnwick.games/", "linux",
       "The maker's web page, opened from the cross-promotion screen's \"More games\"."},
      {"more.show_at_start", K::Flag, "1", "linux",
       "`0` starts on the title instead of the cross-promotion screen (the title's MORE still leads there)."},
      {"store.web_page", K::Address, "https://tarnwick.games/apps/{id}", "linux",
       "An app's web page, opened instead of its store page; `{id}` stands for its package id."},
      {"window.renderer", K::Choice, "auto", "both",
       "Which renderer draws the window: `gpu` (SDL's accelerated one), `software` (SDL's own), or `auto`: the "
       "software one where OpenGL would run on the CPU (llvmpipe, softpipe, swrast), the GPU otherwise.",
       "auto|gpu|software"},
      {"ui.colour_symbols", K::Choice, "off", "both",
       "`on` draws each palette colour's symbol on its button and beside the numbers of its cells; with `off`, "
       "only colours a colour-vision deficiency would confuse show theirs. The title's control overrides it.",
       "on|off"},
      {"ui.night_mode", K::Choice, "auto", "both",
       "Night mode: `on`, `off`, or `auto` to follow the desktop's dark preference. The title's control overrides it.",
       "on|off|auto"},
      {"ads.load_delay", K::Seconds, "1", "both", "Seconds a house advert takes to load."},
      {"ads.fail_loads", K::Flag, "0", "both", "`1` makes every house advert fail to load (to try the game without adverts)."},
      {"ads.banner_unit", K::Text, "house-banner", "both", "Banner advert unit id."},
      {"ads.interstitial_unit", K::Text, "house-interstitial", "both", "Full-screen advert unit id."},
      {"ads.reward_unit", K::Text, "house-reward", "both", "Rewarded video advert unit id."},
      {"ads.second_interstitial_placement", K::Text, "house-second-interstitial", "android",
       "Full-screen advert placement of the second advert network."},
      {"ads.second_reward_placement", K::Text, "house-second-reward", "android",
       "Rewarded video placement of the second advert network."},
      {"reward.backend_server", K::Https, "https://127.0.0.1:47443/", "both", "Reward service address for account lookups."},
      {"reward.frontend_server", K::Https, "https://127.0.0.1:47443/", "both", "Reward service address for points updates."},
      {"reward.log_server", K::Https, "https://127.0.0.1:47443/", "both", "Reward service address for the daily-login record."},
      {"reward.csn", K::Whole, "1", "both", "Campaign serial number sent to the reward service."},
      {"reward.timeout_ms", K::Whole, "3000", "both",
       "Milliseconds a request to the reward service may take before it counts as failed (100 to 60000)."},
      {"reward.gsn", K::Whole, "1", "both", "Game serial number sent to the reward service."},
      {"reward.partner_app", K::Text, "com.rewardbridge.app", "both",
       "Package id of the reward service's own app, launched from the points panel."},
      {"reward.ca_file", K::Path, "", "both",
       "Extra certificate authority (PEM file) trusted for the reward service, besides the system's."},
      {"reward.key", K::Secret, "", "both",
       "The reward service key (16, 24 or 32 bytes). Only from the settings file (keep it `chmod 600`) or "
       "TESSERA_RB_KEY; refused on the command line, where every user can read it."},
  };
  return keys;
}

}  // namespace engine
