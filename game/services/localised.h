#pragma once
// Captions drawn as text at run time, in the player's language (Vars::countryCode: "kr", "jp",
// anything else English). Captions drawn as pictures live in the atlas instead. Every character
// used here must be in the shipped fonts: tools/art/captions.py lists the runtime words so that
// tools/art/make_fonts.py keeps them.
#include <cctype>
#include <string>

#include "engine/platform/device.h"
#include "game/state/vars.h"

namespace game {

struct Localised {
  const char* en;
  const char* kr;
  const char* jp;
};

inline const char* localised(const Localised& c, const std::string& country) {
  if (country == "kr") return c.kr;
  if (country == "jp") return c.jp;
  return c.en;
}
inline const char* localised(const Localised& c) { return localised(c, Vars::countryCode); }

}  // namespace game
