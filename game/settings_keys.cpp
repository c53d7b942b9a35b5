// The settings keys the game reads: its cross-promotion list, the board's and the title's display
// choices, the house adverts and the reward client.
#include "engine/io/settings.h"
#include "game/game.h"

namespace game {
namespace {

using K = engine::SettingKind;

// A refused reward address turns the client off: the built-in address is no stand-in for the one
// the player meant (any user of the machine could listen there).
constexpr std::string_view kRewardOff = "the reward client stays off";

// Each row is positional: key, kind, default as text, the platforms it applies to, and the
// description, then optional values for the allowed choices, the consequence of a refused value
// and the lowest and highest number. A row that needs a later value has to fill the ones before
// it, which is why reward.timeout_ms passes an empty string and {} before its bounds 100 and
// 60000. The default of more.apps is a phrase for the reader and not a list of ids. The three
// reward addresses share kRewardOff so that a refused one is never replaced by the built-in
// address.
const engine::SettingInfo kGameKeys[] = {
    {"app.package_id", K::Text, "com.tarnwick.tessera", "both",
     "This game's own package id: left out of the cross-promotion list, used in the store address."},
    {"more.apps", K::List, "the built-in list of 20 games", "both",
     "Package ids (comma-separated) the cross-promotion screen shows, in a shuffled order."},
    {"more.show_at_start", K::Flag, "1", "linux",
     "`0` starts on the title instead of the cross-promotion screen (the title's MORE still leads "
     "there)."},
    {"ui.colour_symbols", K::Choice, "off", "both",
     "`on` draws each palette colour's symbol on its button and beside the numbers of its cells; with "
     "`off`, only colours a colour-vision deficiency would confuse (simulated protanopia, "
     "deuteranopia, tritanopia) show theirs. The title's control overrides it.",
     "on|off"},
    {"ui.night_mode", K::Choice, "auto", "both",
     "Night mode: `on`, `off`, or `auto` to follow the desktop's dark preference (`GTK_THEME`, the "
     "desktop portal's colour scheme, the GTK settings files). The title's control, which cycles auto, "
     "on and off, overrides it.",
     "on|off|auto"},
    {"ads.load_delay", K::Seconds, "1", "both", "Seconds a house advert takes to load (0 or more)."},
    {"ads.fail_loads", K::Flag, "0", "both",
     "`1` makes every house advert fail to load (to try the game without adverts)."},
    {"ads.banner_unit", K::Text, "house-banner", "both", "Banner advert unit id."},
    {"ads.interstitial_unit", K::Text, "house-interstitial", "both", "Full-screen advert unit id."},
    {"ads.reward_unit", K::Text, "house-reward", "both", "Rewarded video advert unit id."},
    {"ads.second_interstitial_placement", K::Text, "house-second-interstitial", "android",
     "Full-screen advert placement of the second advert network."},
    {"ads.second_reward_placement", K::Text, "house-second-reward", "android",
     "Rewarded video placement of the second advert network."},
    {"reward.backend_server", K::Https, "https://127.0.0.1:47443/", "both",
     "Reward service address for account lookups and points updates (`https://` only; a refused "
     "address turns the reward client off).", "",
     kRewardOff},
    {"reward.frontend_server", K::Https, "https://127.0.0.1:47443/", "both",
     "The reward service's web page (its front end), opened from the title's points control while the "
     "service knows no member account for the player (`https://` only; a refused address turns the "
     "reward client off).", "",
     kRewardOff},
    {"reward.log_server", K::Https, "https://127.0.0.1:47443/", "both",
     "Reward service address for the daily-login record (`https://` only; a refused address turns the "
     "reward client off).", "",
     kRewardOff},
    {"reward.csn", K::Whole, "1", "both", "Campaign serial number sent to the reward service (a whole number)."},
    {"reward.timeout_ms", K::Whole, "3000", "both",
     "Milliseconds a request to the reward service may take before it counts as failed (100 to 60000).", "", {}, 100,
     60000},
    {"reward.gsn", K::Whole, "1", "both", "Game serial number sent to the reward service (a whole number)."},
    {"reward.partner_app", K::Text, "com.rewardbridge.app", "both",
     "Package id of the reward service's own app, launched from the points panel."},
    {"reward.ca_file", K::Path, "", "both",
     "Certificate authority (a PEM file) trusted for the reward service instead of the system's: with "
     "it set, the system's authorities are not trusted for it."},
    {"reward.key", K::Secret, "", "both",
     "The reward service key (16, 24 or 32 bytes). Only from the settings file or `TESSERA_RB_KEY`; "
     "refused on the command line."},
};

}  // namespace

// The table sits in an unnamed namespace, so other source files cannot name it and its rows leave
// this file through this call. It has static storage and is const, so its rows stay in place and
// unchanged until the program ends, however long the engine refers to them. The array's length is
// taken from its initialiser, so a new key needs only a new row above and no count to keep in
// step.
void registerSettingKeys() { engine::registerSettingKeys(kGameKeys); }

}  // namespace game
