#pragma once
// The desktop's light or dark preference as the XDG desktop portal publishes it
// (org.freedesktop.appearance color-scheme; GNOME 42 and later, KDE), read over the session bus.
#include <optional>

namespace engine {

enum class ColorScheme { NoPreference = 0, Dark = 1, Light = 2 };

// Asks the portal once, with a short time-out so a stuck bus cannot hold up a start. nullopt,
// quietly, without a session bus, a portal, the setting or an answer of the known shape.
std::optional<ColorScheme> portalColorScheme();

}  // namespace engine
