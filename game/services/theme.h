#pragma once
// Day and night looks for the game's own backgrounds, panels, bars and captions; pictures and
// their colours never change with it. The choice is the player's ("nightMode" in the store: 1 on,
// 0 off, 2 auto), else the setting ui.night_mode (on, off or auto), where auto follows the
// desktop's dark preference when it can be read.
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/math.h"

namespace engine {
class Engine;
class Sprite;
class Texture;
}  // namespace engine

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
  enum class Mode { Auto, On, Off };
  // The mode in force: the player's, else the setting's.
  static Mode mode();
  // The title's control: auto, then on, then off, then auto again; stored at once.
  static Mode cycleMode();

  // Gives the scene just built the night look: the clear colours and cached backgrounds become the
  // page, light bars the bar colour, cards the panel colour, dark captions light ones. Pictures,
  // cells, icons and caption images keep their colours. Nothing happens in day mode.
  static void applyToScene(engine::Engine& e);
  // At night, the logo (or another caption picture with dark lettering on a clear ground) drawn
  // with its lettering in the night's ink, over the dark page.
  static void backLogo(engine::Sprite& logo);
  // A caption image of dark lettering on a clear ground (a how-to page's text) in the current
  // look: at night a copy whose lettering takes the night's ink, its coverage kept; by day, or
  // for no image, the image itself.
  static std::shared_ptr<engine::Texture> captionImage(std::shared_ptr<engine::Texture> image);
  // One card or button background in the current look (level buttons are made after the build).
  static void tintSurface(engine::Sprite& s);

  // The desktop's dark preference: GTK_THEME (a theme named for this process) ending in ":dark",
  // else the desktop portal's color-scheme (dark or light), else gtk-application-prefer-dark-theme
  // in the GTK 3/4 settings files. nullopt when nothing says.
  static std::optional<bool> desktopPrefersDark(const std::filesystem::path& configHome);

 private:
  static inline bool night_ = false;
};

}  // namespace game
