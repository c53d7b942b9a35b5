/*
 * Stores the player's pictures as numbered PNG files and finds them again by listing their folder.
 * There is no separate index: the file names are the record, so every listing reflects what is on
 * disk at that moment. Adding relies on the sorted listing for its first candidate number, and
 * loading checks the file's size before decoding it.
 */
#include "game/state/own_pictures.h"

#include <algorithm>
#include <charconv>

#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "game/state/fill_log.h"

namespace game {

namespace {

// An own picture is at most 100 x 100 cells of RGBA: a file far larger than that is not ours.
constexpr std::uintmax_t kMaxFileBytes = 1u << 20;
constexpr engine::PngLimits kLimits{100, 100};

// Picture 100007 is kept as "7.png" here, while its saved painting uses the full number.
std::string fileOf(int number) { return std::to_string(number - kOwnPictureBase) + ".png"; }

}  // namespace

// folder_ is built from the member, not the moved-from parameter, so dataDir_ must stay declared
// before it.
OwnPictures::OwnPictures(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)), folder_(dataDir_ / "own") {}

std::vector<int> OwnPictures::numbers() const {
  std::vector<int> out;
  std::error_code ec;
  // With the error code, a missing folder gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 5 || name.substr(name.size() - 4) != ".png") continue;
    int k = 0;
    const auto [end, err] = std::from_chars(name.data(), name.data() + name.size() - 4, k);
    // The digits must fill the whole name before ".png": "12a.png" is passed over, as are "0.png"
    // and "1000.png", which lie outside 1 to 999.
    if (err != std::errc() || end != name.data() + name.size() - 4 || !isOwnPicture(kOwnPictureBase + k)) continue;
    out.push_back(kOwnPictureBase + k);
  }
  // Directory order is unspecified, and add() takes the last element as the highest number.
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<int> OwnPictures::add(const engine::Texture& picture, std::string& error) const {
  const auto bytes = engine::encodePng(picture);
  const engine::DataFolder folder(folder_);
  // Several imports may run at once (command-line imports beside a game taking a drop): each
  // claims its number by creating the file exclusively, and the loser of a race takes the next.
  const auto taken = numbers();
  // Counting starts above the highest number, so gaps stay unused: files 1, 2 and 5 give 6. A
  // failed encoding leaves `bytes` empty and skips the loop.
  for (int number = taken.empty() ? kOwnPictureBase + 1 : taken.back() + 1; bytes && isOwnPicture(number); ++number) {
    switch (folder.createNew(fileOf(number), *bytes)) {
      case engine::DataFolder::Create::Created:
        return number;
      case engine::DataFolder::Create::Taken:
        // This continues the for loop, not the switch, and so tries the next number.
        continue;
      case engine::DataFolder::Create::Failed:
        error = "Your picture could not be saved in " + folder_.string() + ".";
        return std::nullopt;
    }
  }
  error = bytes ? "There is no room for more of your own pictures: delete one first."
                : "Your picture could not be saved in " + folder_.string() + ".";
  return std::nullopt;
}

std::shared_ptr<engine::Texture> OwnPictures::load(int number) const {
  if (!isOwnPicture(number)) return nullptr;
  const auto path = folder_ / fileOf(number);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) {
    engine::log("Own picture " + path.filename().string() + (ec ? " is missing" : " is too large") + "; not loaded");
    return nullptr;
  }
  // A small file can still declare a huge image, so the decoder gets its own limits on dimensions.
  auto t = engine::loadPngFile(path, kLimits);
  return t ? std::make_shared<engine::Texture>(std::move(*t)) : nullptr;
}

bool OwnPictures::remove(int number) const {
  if (!isOwnPicture(number)) return false;
  const engine::DataFolder data(dataDir_);
  const bool painting = data.remove(std::to_string(number) + ".PNG");
  FillLog::remove(dataDir_, number);
  // The picture's file is removed first in this expression, so a failure with the painting cannot
  // skip it through the short circuit.
  return engine::DataFolder(folder_).remove(fileOf(number)) && painting;
}

}  // namespace game
