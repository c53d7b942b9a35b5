/*
 * Answers questions about the device from settings and the environment, and opens addresses
 * through a child process or a replacement opener. Openers that were started wait in one
 * process-wide list. A poller on the current engine's frames, and every new openAddress, walks
 * that list, collects the children that have ended and passes failures to the handler. The opener,
 * the handler, the list and the two values a host may set are process-wide state without locks, so
 * calls belong on one thread.
 */
#include "engine/platform/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/ui/focus.h"
#include "engine/core/percent_encoding.h"

extern char** environ;

namespace engine {
namespace {
// Empty until setOpener fills it, and an empty one makes openAddress use xdg-open. A static inside
// the function is built at first use, so code running during static initialisation can already
// call this.
Device::Opener& opener() {
  static Device::Opener o;
  return o;
}

Device::FailureHandler& failureHandler() {
  static Device::FailureHandler h;
  return h;
}

void reportFailure(const std::string& address) {
  Device::FailureHandler h = failureHandler();  // a copy: the handler may replace itself
  if (h) h(address);
}

// xdg-open hands over and ends, or (with no desktop environment) runs the browser to its end:
// either way it is reaped later, without blocking the frame.
struct Opening {
  pid_t pid;
  std::string address;
};
std::vector<Opening>& openings() {
  static std::vector<Opening> o;
  return o;
}

// Gives each engine one poller. The serial tells a new engine from the one already served, so
// repeated opens don't stack up pollers. With no current engine nothing is attached, and ended
// children wait for the next openAddress.
void attachToCurrentEngine() {
  static std::uint64_t attachedSerial = 0;
  if (!Engine::hasCurrent()) return;
  Engine& e = Engine::current();
  if (e.serial() == attachedSerial) return;
  attachedSerial = e.serial();
  e.addFramePoller([] { Device::reapOpeners(); });
}

bool spawnXdgOpen(const std::string& address) {
  // A leading '-' would read as an option to xdg-open.
  if (address.empty() || address.front() == '-') {
    log("open address refused: not an address");
    return false;
  }
  pid_t pid = 0;
  // posix_spawnp wants argv as non-const char pointers, so the program name needs a writable
  // buffer; the address is only cast.
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(address.c_str()), nullptr};
  // The result is the error number itself, not -1 with errno. A program that fails only after the
  // spawn shows up later, in reapOpeners.
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log("could not start xdg-open to open an address");
    return false;
  }
  openings().push_back({pid, address});
  attachToCurrentEngine();
  return true;
}

// The first variable that is set and not empty decides, even when it names no country: LC_ALL=C
// gives "" although LANG is ko_KR.UTF-8.
std::string localeCountry() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s(v);
    auto us = s.find('_');
    // Two characters must follow the underscore. In "ko_KR" it sits at 2 and 2 + 3 equals the size
    // 5, so "KR" passes; "ko_K" gives "".
    if (us == std::string::npos || us + 3 > s.size()) return {};
    std::string c = s.substr(us + 1, 2);
    for (auto& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return c;
  }
  return {};
}
}  // namespace

std::string Device::platform() {
  std::string p = Settings::get("device.platform", "linux");
  return p == "android" ? p : "linux";
}

std::string Device::country() {
  if (auto c = Settings::find("device.country"); c && !c->empty()) {
    std::string up = *c;
    for (auto& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return up;
  }
  return localeCountry();
}

std::string Device::installedAppsText() {
  std::string list = Settings::get("device.installed_apps");
  std::string out;
  std::size_t start = 0;
  // start may equal the size after a trailing comma; substr then yields an empty item, which is
  // dropped, and the loop ends.
  while (start <= list.size()) {
    auto comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto b = item.find_first_not_of(' ');
    auto e = item.find_last_not_of(' ');
    // Spaces around an item go and blank items vanish: "a, b ,,c" becomes "a,b,c,".
    if (b != std::string::npos) out += item.substr(b, e - b + 1) + ",";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

bool Device::isInstalled(const std::string& packageId) {
  // The comma put in front gives the first entry a delimiter on both sides like the rest, so only
  // whole identifiers match: "com.a" is not found in ",com.a.b,".
  std::string text = "," + installedAppsText();
  return text.find("," + packageId + ",") != std::string::npos;
}

std::string Device::storePage(const std::string& packageId) {
  if (isAndroid()) return "market://details?id=" + packageId;
  std::string page = Settings::get("store.web_page", "https://tarnwick.games/apps/{id}");
  // Only the first "{id}" is replaced, and a page without one is returned as it is. The identifier
  // is percent-encoded so that its characters can't alter the structure of the URL.
  if (auto at = page.find("{id}"); at != std::string::npos) page.replace(at, 4, percentEncode(packageId));
  return page;
}

std::string Device::developerPage() {
  if (isAndroid()) return Settings::get("more.developer_page", "market://search?q=pub:tarnwick");
  return Settings::get("more.developer_web_page", "https://tarnwick.games/");
}

bool Device::openAddress(const std::string& address) {
  reapOpeners();
  const bool started = opener() ? opener()(address) : spawnXdgOpen(address);
  if (!started) reportFailure(address);
  return started;
}

// Failures are gathered first and reported after the loop, because a handler may call openAddress,
// which changes this same list and would invalidate the iterator.
void Device::reapOpeners() {
  auto& list = openings();
  std::vector<std::string> failed;
  for (auto it = list.begin(); it != list.end();) {
    int status = 0;
    const pid_t r = waitpid(it->pid, &status, WNOHANG);
    // 0 means the child still runs, and an interrupted call is tried again at the next poll. On
    // other errors the entry is dropped without a report, since no exit status is known.
    if (r == 0 || (r < 0 && errno == EINTR)) {
      ++it;
      continue;
    }
    if (r == it->pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      log("the address could not be opened (xdg-open " +
          (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) + ")");
      failed.push_back(it->address);
    }
    it = list.erase(it);
  }
  for (const auto& a : failed) reportFailure(a);
}

void Device::setOpenFailedHandler(FailureHandler handler) { failureHandler() = std::move(handler); }

// Depends only on the app's own address setting; device.installed_apps is not consulted.
bool Device::launchApp(const std::string& packageId) {
  auto address = Settings::find("device.app." + packageId);
  if (!address || address->empty()) return false;
  return openAddress(*address);
}

namespace {
int gTouchPrimary = -1;  // -1: no host has said
}
// Until a host has spoken, the platform setting is read anew at each call.
bool Device::touchPrimary() { return gTouchPrimary < 0 ? isAndroid() : gTouchPrimary != 0; }
void Device::setTouchPrimary(bool touch) { gTouchPrimary = touch ? 1 : 0; }
void Device::forgetTouchPrimary() { gTouchPrimary = -1; }

namespace {
float gCssPxPerUnit = 0;
}
float Device::cssPxPerUnit() { return gCssPxPerUnit; }
// Zero, negative and NaN values all fail the comparison and are stored as 0, the value for
// unknown.
void Device::setCssPxPerUnit(float px) { gCssPxPerUnit = px > 0 ? px : 0; }

namespace {
// The focus ring, below this layer, waits for a key on a touch device: it asks here.
[[maybe_unused]] const bool kFocusAsks = (Focus::setTouchPrimaryQuery(&Device::touchPrimary), true);
}

void Device::setOpener(Opener o) { opener() = std::move(o); }

}  // namespace engine
