#pragma once
// Cues that do not rely on hue: which palette colours a common colour-vision deficiency would
// confuse, and a small symbol for each palette position.
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/texture.h"

namespace game {

// Two colours whose simulated appearance under protanopia, deuteranopia or tritanopia is closer
// than this (ΔE76) are hard to tell apart for such a player.
inline constexpr double kConfusableDe = 10.0;

// For each palette colour: whether some other colour of the palette is confusable with it.
std::vector<bool> confusableColours(const std::vector<engine::Color>& palette);

// Symbols are distinct for the first kSymbolCount palette positions (12 shapes, filled and hollow);
// later positions reuse them.
inline constexpr int kSymbolCount = 24;

// A square RGBA image of `size` pixels: the symbol for palette position `index` in `ink`,
// anti-aliased on a transparent ground.
engine::Texture makeSymbol(int index, int size, engine::Color ink);

}  // namespace game
