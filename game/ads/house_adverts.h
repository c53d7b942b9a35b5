#pragma once
// House adverts: the advert networks of the desktop build, drawn in our own window.
//
// On the android device profile they serve both networks; on linux only the first network's
// rewarded video (so gold can be earned), everything else never finishes loading. A full-screen
// advert is a card over everything (its own camera at depth 100): a dark backdrop that swallows
// clicks, one of the built-in pictures, a caption and a countdown ("Reward in 5 s", "Close in 3 s");
// the close control appears when the countdown ends, and a rewarded video grants its reward then.
// Banners are strips at the top of the window.
//
// Settings: "ads.load_delay" (seconds until a load finishes, default 1.0) and "ads.fail_loads"
// (1: every load fails, for trying the failure paths by hand).
//
// Scene objects made here: "HouseAdverts" (timers), "HouseBanner" (one per banner),
// "HouseAdvertCard" (while a full-screen advert is up, with a "Close" child); all survive scene
// loads.
namespace game {

// Installs the house adverts as the advert networks. Call once at start-up, before the advert
// manager's Init.
void installHouseAdverts();

// While a full-screen advert is up the back key is its own: it does nothing until the close
// control shows, then closes the advert. Screens ask this before they act on the back key; it
// stays true through the frame in which the advert closed, so one press never does both.
bool advertHoldsBackKey();

// How far down from the top of the screen, in UI units, the banners now shown reach (0: none).
// Screens lay themselves out below it (see BannerRoom).
float bannerRoomAtTop();

inline constexpr int kHouseRewardSeconds = 5;
inline constexpr int kHouseInterstitialSeconds = 3;

}  // namespace game
