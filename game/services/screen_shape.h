#pragma once
// The window's shape as the screens lay themselves out for it. The UI space is 1280 units high
// and Screen::width() units wide; shapes narrower than 3:4 keep the portrait layout (designed for
// 720 x 1280), wider ones get a layout that uses the width.
#include <memory>

#include "engine/gfx/texture.h"

namespace engine {
class GameObject;
}

namespace game {

// The narrowest width (in UI units) that gets the wide layout: a 3:4 window.
constexpr float kWideFrom = 960;
inline bool isWide(float width) { return width >= kWideFrom; }

// The logical width now; also keeps Vars::screenWid (width / 720) in step with it once the run
// has started (while it is 0 the run is not initialised, and it stays 0).
float screenWidth();

// Stretches every panel's dim backdrop (the objects named "dim") over the whole of a screen
// `width` wide, so it covers and blocks all of it, whatever its panel's scale.
void coverScreen(float width);

// On a touch page every control under `root` (and `root` itself) grows about its centre until a
// finger can take it: each way at least 44 CSS px on the page, by the CSS px the host says a unit
// takes. Elsewhere, or where no host says, nothing changes.
void fitFingers(engine::GameObject* root);

// Asks the host for full screen if the window is not in it, for a window again if it is.
void toggleFullscreen();
// The full-screen control's icon: four white corners, `pixels` square.
std::shared_ptr<engine::Texture> fullscreenIcon(int pixels);

}  // namespace game
