#include "engine/platform/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>

#include "engine/io/log.h"
#include "engine/io/settings.h"

extern char** environ;

namespace engine {
namespace {
Device::Opener& opener() {
  static Device::Opener o;
  return o;
}

bool spawnXdgOpen(const std::string& address) {
  // A leading '-' would read as an option to xdg-open.
  if (address.empty() || address.front() == '-') {
    log("open address refused: not an address");
    return false;
  }
  pid_t pid = 0;
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(address.c_str()), nullptr};
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log("could not start xdg-open to open an address");
    return false;
  }
  // xdg-open returns quickly after handing over; reap it so no zombie stays.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
}

std::string localeCountry() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s(v);
    auto us = s.find('_');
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
  while (start <= list.size()) {
    auto comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto b = item.find_first_not_of(' ');
    auto e = item.find_last_not_of(' ');
    if (b != std::string::npos) out += item.substr(b, e - b + 1) + ",";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

bool Device::isInstalled(const std::string& packageId) {
  std::string text = "," + installedAppsText();
  return text.find("," + packageId + ",") != std::string::npos;
}

bool Device::openAddress(const std::string& address) {
  if (opener()) return opener()(address);
  return spawnXdgOpen(address);
}

bool Device::launchApp(const std::string& packageId) {
  auto address = Settings::find("device.app." + packageId);
  if (!address || address->empty()) return false;
  return openAddress(*address);
}

void Device::setOpener(Opener o) { opener() = std::move(o); }

}  // namespace engine
