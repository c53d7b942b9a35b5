#include "game/services/language.h"

#include <cctype>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/io/kv_store.h"
#include "engine/platform/device.h"
#include "game/services/localised.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace game::language {

namespace {
bool known(const std::string& c) { return c == "en" || c == "kr" || c == "jp"; }
const Localised kSystem{"System", "시스템", "システム"};
}  // namespace

std::string fromLocale(const std::string& locale) {
  // Cuts "ko_KR.UTF-8" to "ko". Without a separator the search gives npos and the whole string is
  // kept, so "C" falls through to "en".
  std::string lang = locale.substr(0, locale.find_first_of("_.@"));
  for (auto& ch : lang) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lang == "ko") return "kr";
  if (lang == "ja") return "jp";
  return "en";
}

std::string systemCode() {
  if (engine::Device::isAndroid()) {
    std::string c = engine::Device::country();
    for (auto& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (c.find("kr") != std::string::npos) return "kr";
    if (c.find("jp") != std::string::npos) return "jp";
    return "en";
  }
  // The first variable that is not empty decides, even for a language without captions: LC_ALL
  // "fr_FR" gives "en" although LANG says "ko_KR".
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return fromLocale(v);
  return "en";
}

std::string choice() {
  if (!engine::Engine::hasCurrent()) return "system";
  const std::string c = engine::prefs().getString(KEY);
  return known(c) ? c : "system";
}

void choose(const std::string& c) {
  if (engine::Engine::hasCurrent()) engine::prefs().setString(KEY, known(c) ? c : "system");
  apply();
}

std::string code() {
  const std::string c = choice();
  return known(c) ? c : systemCode();
}

void apply() { Vars::countryCode = code(); }

std::string next(const std::string& c) {
  if (c == "system") return "en";
  if (c == "en") return "kr";
  if (c == "kr") return "jp";
  // Closes the cycle after "jp"; an unknown code also starts again from here.
  return "system";
}

std::string name(const std::string& c) {
  if (c == "en") return "English";
  if (c == "kr") return "한국어";
  if (c == "jp") return "日本語";
  return localised(kSystem);
}

bool rewardCountry() {
  if (!engine::Device::isAndroid()) return false;
  std::string c = engine::Device::country();
  for (auto& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return c.find("KR") != std::string::npos;
}

}  // namespace game::language
