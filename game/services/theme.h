#pragma once
// Day and night looks for the game's own backgrounds, panels, bars and captions; pictures and
// their colours never change with it. The choice is the player's ("nightMode" in the store: 1 on,
// 0 off), else the setting ui.night_mode (on, off or auto), where auto follows the desktop's dark
// preference when it can be read.
#include <filesystem>
#include <optional>

#include "engine/core/math.h"

namespace game {

struct ThemeColours {
  engine::Color page;      // the screens' background (the clear colour)
  engine::Color panel;     // cards and panels
  engine::Color bar;       // the top bar and the palette bar
  engine::Color ink;       // captions on page, panel and bar
  engine::Color softInk;   // secondary captions
  engine::Color cellEdge;  // grid lines between unpainted cells
};

class Theme {
 public:
  static const ThemeColours& day();
  static const ThemeColours& night();
  static bool isNight();
  static const ThemeColours& colours() { return isNight() ? night() : day(); }

  // Reads the player's choice from the store, else the setting and the desktop. Once per run, and
  // again after the player changes it.
  static void load();
  // The player's choice, stored at once.
  static void setNight(bool on);

  // The desktop's dark preference: GTK_THEME ending in ":dark", or
  // gtk-application-prefer-dark-theme in the GTK 3/4 settings files. nullopt when nothing says.
  static std::optional<bool> desktopPrefersDark(const std::filesystem::path& configHome);

 private:
  static inline bool night_ = false;
};

}  // namespace game
