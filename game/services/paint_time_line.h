#pragma once
// The line that tells how long a picture has been painted ("Time painted 12:05"), as the clear
// panel and the title's continue panel show it.
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace game {

// The picture's painted time as a line of `panel` (a child label made the first time) at `at`;
// hidden for a picture never painted.
void showPaintTime(engine::GameObject& panel, engine::Vec2 at, std::int32_t picture);

}  // namespace game
