#pragma once
// A scene that shows every widget kind (sprites simple, sliced and filled; labels in Latin, Korean
// and Japanese; a picture; buttons; a scroll view; a tween). It is the start scene until the
// game's own screens exist: "GALLERY", build index 99, clear of the game's scene order.
#include "engine/core/engine.h"

namespace app {

void registerGallery(engine::Engine& engine);

}  // namespace app
