#pragma once
// The player's own pictures, kept in the data folder's "own" folder as "<k>.png". Own picture k is
// picture number kOwnPictureBase + k everywhere else (its saved painting "<number>.PNG" and its fill
// log sit beside the built-in pictures' ones), so no number of the shipped set is ever reused.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/texture.h"

namespace game {

inline constexpr int kOwnPictureBase = 100000;
inline constexpr int kMaxOwnPictures = 999;

constexpr bool isOwnPicture(int number) {
  return number > kOwnPictureBase && number <= kOwnPictureBase + kMaxOwnPictures;
}

class OwnPictures {
 public:
  explicit OwnPictures(std::filesystem::path dataDir);

  // Picture numbers, oldest first.
  std::vector<int> numbers() const;
  // Stores the picture under the next free number; nullopt with `error` (a sentence for the player).
  std::optional<int> add(const engine::Texture& picture, std::string& error) const;
  // nullptr (logged) for a missing, oversized or undecodable file.
  std::shared_ptr<engine::Texture> load(int number) const;
  // Removes the picture with its saved painting and fill log. False if something could not be removed.
  bool remove(int number) const;

 private:
  std::filesystem::path dataDir_, folder_;
};

}  // namespace game
