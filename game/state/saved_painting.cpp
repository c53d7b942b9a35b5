#include "game/state/saved_painting.h"

#include <map>
#include <new>

#include "engine/core/engine.h"
#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "game/state/own_pictures.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace game {

std::string savedPaintingName(std::int32_t num) {
  // Built from the number alone, so nothing read from outside can reach the file name.
  if ((num < 1 || num > Vars::maxLevel) && !isOwnPicture(num)) return {};
  return std::to_string(num) + ".PNG";
}

std::size_t maxSavedPaintingBytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  const std::size_t raw = h * (1 + 4 * w);  // filter byte and RGBA per row
  // Stored deflate blocks cost 5 bytes per 65535, each IDAT chunk 12; an encoder splitting its
  // data into 8 KiB chunks stays well inside raw / 64. The rest is signature, header, end and
  // a few small text or colour chunks.
  return raw + raw / 64 + 16 * 1024;
}

namespace {

void setAside(engine::DataFolder& folder, const std::string& name, const std::string& why) {
  if (auto aside = folder.setAside(name)) {
    engine::log("saved painting " + name + " " + why + "; set aside as " + *aside +
                " and the picture starts unpainted");
  } else {
    engine::log("saved painting " + name + " " + why + "; the picture starts unpainted");
  }
}

}  // namespace

std::shared_ptr<engine::Texture> readSavedPainting(std::int32_t num, int width, int height) {
  const std::string name = savedPaintingName(num);
  if (name.empty() || width <= 0 || height <= 0) return nullptr;
  try {
    auto& folder = engine::dataFolder();
    engine::DataFolder::ReadFailure why{};
    // The bytes move into a plain vector: GCC 12 takes a reassigned optional for uninitialised.
    std::vector<std::uint8_t> bytes;
    // A save the disk refused is newer than the file and waits in memory.
    auto held = folder.heldWrite(name);
    auto read = held && held->size() <= maxSavedPaintingBytes(width, height)
                    ? std::move(held)
                    : folder.readAll(name, maxSavedPaintingBytes(width, height), &why);
    if (read) {
      bytes = std::move(*read);
    } else {
      switch (why) {
        case engine::DataFolder::ReadFailure::TooLarge:
          setAside(folder, name, "is larger than a painting of its " + std::to_string(width) + "x" +
                                     std::to_string(height) + " picture can be");
          break;
        case engine::DataFolder::ReadFailure::NotAFile:
          setAside(folder, name, "is not a file");
          break;
        default:
          // Absent, or a read error (the data folder keeps such a file from being replaced).
          break;
      }
      return nullptr;
    }
    // A painting of other dimensions is still read where it overlaps the picture (the board says
    // so), but its decoded size is bounded near the picture's: a few kilobytes of PNG may claim
    // an image of gigabytes.
    auto decoded = engine::decodePng(bytes, engine::PngLimits{2 * width + 64, 2 * height + 64});
    if (!decoded) {
      setAside(folder, name, "does not decode");
      return nullptr;
    }
    return std::make_shared<engine::Texture>(std::move(*decoded));
  } catch (const std::bad_alloc&) {
    engine::log("saved painting " + name + " cannot be read: out of memory; the picture starts unpainted");
    return nullptr;
  }
}

namespace {

struct Thumbnail {
  std::string folder;
  engine::DataFolder::Stamp stamp;
  int width = 0, height = 0;
  std::shared_ptr<engine::Texture> texture;
};
std::map<std::int32_t, Thumbnail> thumbnails;

}  // namespace

std::shared_ptr<engine::Texture> savedPaintingThumbnail(std::int32_t num, int width, int height) {
  const std::string name = savedPaintingName(num);
  if (name.empty() || width <= 0 || height <= 0) return nullptr;
  auto& folder = engine::dataFolder();
  const auto stamp = folder.stamp(name);
  // No file, or a newer save held in memory while the disk refuses writes: nothing to keep.
  if (!stamp || folder.heldWrite(name)) {
    thumbnails.erase(num);
    auto painting = readSavedPainting(num, width, height);
    if (painting) painting->pointFilter = true;
    return painting;
  }
  const std::string root = folder.root().string();
  auto it = thumbnails.find(num);
  if (it != thumbnails.end() && it->second.folder == root && it->second.stamp == *stamp &&
      it->second.width == width && it->second.height == height)
    return it->second.texture;
  auto painting = readSavedPainting(num, width, height);
  if (!painting) {
    thumbnails.erase(num);
    return nullptr;
  }
  painting->pointFilter = true;
  thumbnails[num] = Thumbnail{root, *stamp, width, height, painting};
  return painting;
}

void forgetSavedPaintingThumbnails() { thumbnails.clear(); }

}  // namespace game
