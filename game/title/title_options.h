#pragma once
// The title's two look controls beside the sound and how-to corner icons: night mode and colour
// symbols. Their icons are drawn at run time.
#include "engine/core/engine.h"

namespace game {

class StageManager;

// Makes both controls under `top` (the title's top panel), wired to the StageManager on `mgr`.
void buildTitleOptions(engine::GameObject* top, engine::GameObject& mgr, StageManager& sm);

}  // namespace game
