#pragma once
// PNG coding through libspng. PNG rows are stored top row first; textures keep the bottom row
// first, so decoding and encoding flip rows: pixel (x, y) is PNG column x, row height - 1 - y.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "engine/gfx/texture.h"

namespace engine {

struct PngLimits {
  int maxWidth = 4096;
  int maxHeight = 4096;
};

// Any PNG colour type and depth is converted to 8-bit RGBA. Invalid or oversized data gives nullopt
// and one log line that names what failed (not the bytes).
std::optional<Texture> decodePng(std::span<const std::uint8_t> bytes, const PngLimits& limits = {});
std::optional<Texture> loadPngFile(const std::filesystem::path& path, const PngLimits& limits = {});

// 8-bit RGBA PNG of the texture; nullopt (with a log line) if encoding fails.
std::optional<std::vector<std::uint8_t>> encodePng(const Texture& texture);

}  // namespace engine
