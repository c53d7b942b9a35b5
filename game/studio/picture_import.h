#pragma once
// studio/ holds what makes pictures of the player's own images and shares finished ones, in the
// game and on the command line: import, export, the time-lapse and the two commands.
//
// A player's own image made into a picture: decoded (PNG or JPEG, checked for size before it is
// decoded), cropped to what is not transparent, sampled onto a board of the chosen size and reduced
// in CIE Lab to at most 24 colours with the merge rules of the built-in pictures.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/gfx/texture.h"

namespace game::studio {

// The three size groups by the long side of the board they make: up to 30, 60 and 100 cells
// (areas of at most 900, 3600 and 10,000 cells). An image smaller than that keeps its own size.
enum class BoardSize { Small = 30, Middle = 60, Large = 100 };

inline constexpr int kMaxImportColours = 24;
inline constexpr std::uintmax_t kMaxImportFileBytes = 64u << 20;
inline constexpr int kMaxImportSide = 8192;

// Why an image could not become a picture, for callers that word it in the player's language.
enum class ImportProblem { None, NotAnImage, Damaged, TooLarge, Transparent, OneColour, Unreadable };

struct ImportResult {
  std::optional<engine::Texture> picture;  // 8-bit RGBA, alpha 0 or 255, bottom row first
  std::string error;                       // a sentence for the player when picture is empty
  ImportProblem problem = ImportProblem::None;
};

ImportResult importPicture(std::span<const std::uint8_t> bytes, BoardSize size);
ImportResult importPictureFile(const std::filesystem::path& file, BoardSize size);

// Reads "small", "middle" or "large"; nullopt for anything else.
std::optional<BoardSize> parseBoardSize(const std::string& text);

}  // namespace game::studio
