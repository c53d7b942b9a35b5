#pragma once
// The keys and controller buttons that play the game, as the how-to pages list them, in the
// captions' language. Every character must be in the shipped fonts (tools/art/captions.py).
#include <string>

namespace game {

// The keyboard's map, or the controller's while one is connected.
std::string controlsHelp(bool controller);
// What the how-to shows under its pages: the controller's map while one is connected, else the
// keyboard's on the desktop and nothing on the phone.
std::string howToControls();

}  // namespace game
