#pragma once
// What the phone's system bridge answers, as a device profile the desktop can set:
//   device.platform        "linux" (default) or "android": where the game branches on platform
//   device.country         two-letter country ("KR", "JP", ...); unset: taken from the locale
//   device.installed_apps  package identifiers of installed apps, comma separated
//   device.app.<package>   the address that launching <package> opens (unset: not installed)
// Store pages: the phone's store on android; on linux web pages, since no desktop opens market://
//   store.web_page          an app's page, "{id}" standing for its package identifier
//                           (default "https://tarnwick.games/apps/{id}")
//   more.developer_page     the maker's page in the phone's store (android)
//   more.developer_web_page the maker's web page (linux, default "https://tarnwick.games/")
// Addresses open with xdg-open started directly (posix_spawn, no shell), so an address can never
// become a command. Each opener is reaped when it ends (polled every frame and before the next
// open), and one that fails, at once or later with a failing exit, is reported to the handler so
// the player can be told. Tests replace the opener to see what would open.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Device {
 public:
  static std::string platform();
  static bool isAndroid() { return platform() == "android"; }
  // Whether the player's main input is touch, as the host sees it (a browser on a phone says so);
  // until a host says, a phone profile is touch and a desktop is not. Texts that speak of taps or
  // of keys choose by this, not by the platform.
  static bool touchPrimary();
  static void setTouchPrimary(bool touch);
  static void forgetTouchPrimary();
  // How many CSS px one UI unit takes on the page (the browser host says, from the canvas's size);
  // 0 where no host knows, and then nothing is grown for a finger.
  static float cssPxPerUnit();
  static void setCssPxPerUnit(float px);
  // Upper-case ISO country of the device: the profile's setting, else the locale's territory
  // (LC_ALL, LC_MESSAGES, LANG: "ko_KR.UTF-8" gives "KR"), else "".
  static std::string country();
  // Installed apps joined by commas with a comma after the last, as the phone's plugin answers.
  static std::string installedAppsText();
  static bool isInstalled(const std::string& packageId);

  // The store page of an app and the maker's page, in the form this profile can open.
  static std::string storePage(const std::string& packageId);
  static std::string developerPage();

  // Opens a web or store address with the system. False if it could not be started.
  static bool openAddress(const std::string& address);
  // Launches another app: opens its configured address; false (nothing opened) when none is set.
  static bool launchApp(const std::string& packageId);

  using Opener = std::function<bool(const std::string& address)>;
  // Replaces the system opener (nullptr restores xdg-open).
  static void setOpener(Opener opener);
  // Hears every address that could not be opened, on the main thread (nullptr: nobody).
  using FailureHandler = std::function<void(const std::string& address)>;
  static void setOpenFailedHandler(FailureHandler handler);
  // Reaps openers that have ended (the frame does this; exposed for hosts and tests).
  static void reapOpeners();
};

}  // namespace engine
