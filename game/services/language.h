#pragma once
// The captions' language ("en", "kr" or "jp", kept in Vars::countryCode): the player's choice if
// they made one, else the system's. The system's is the device's country on the android profile
// (Korea, Japan, else English), and on the linux profile the language of the locale in LC_ALL,
// LC_MESSAGES or LANG, the first one set ("ko..." Korean, "ja..." Japanese, else English). The
// choice ("system", "en", "kr" or "jp") lives in the key-value store under "language".
//
// Whether the reward client takes part is a matter of the country, not of the language: the
// android profile in Korea, whatever language the player reads.
#include <string>

namespace game::language {

inline constexpr const char* KEY = "language";

std::string choice();
// Stores the choice and applies it to Vars::countryCode at once; an unknown one is "system".
void choose(const std::string& c);
// The language the system asks for.
std::string systemCode();
// The language to show: the choice, or the system's.
std::string code();
// Vars::countryCode = code().
void apply();
// The language of a locale string such as "ko_KR.UTF-8" ("kr", "jp" or "en").
std::string fromLocale(const std::string& locale);
// The next choice after c, in the order the title's control steps through them.
std::string next(const std::string& c);
// The choice's name in its own language: "System" (in the current language), "English",
// "한국어", "日本語".
std::string name(const std::string& c);
bool rewardCountry();

}  // namespace game::language
