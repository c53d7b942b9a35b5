#pragma once
// The title module's registration: the cross-promotion scene "MORE" (build index 0, where the app
// starts), the title scene "MAIN" (build index 1) and the picture-button template "LEVEL_BTN".
// The game screen "LEVEL" (build index 2) is registered by its own module.
#include "engine/core/engine.h"

namespace game {

void registerTitle();

// The scene builders, for tests and tools that build a scene on their own engine.
void buildMainScene(engine::Engine& e);
void buildMoreScene(engine::Engine& e);

}  // namespace game
