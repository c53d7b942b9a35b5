/*
 * Carries out picture export and import on a given data folder. Export looks the picture up,
 * checks that it is finished, gets its painting order and writes the files; import converts an
 * image and stores it as an own picture. Neither calls Vars::init(): the cleared flags are read
 * straight from the database, and Vars lends its parser, maxLevel and size groups.
 */
#include "game/studio/commands.h"

#include <ostream>

#include "engine/gfx/png.h"
#include "engine/io/kv_store.h"
#include "engine/io/resources.h"
#include "game/state/picture.h"
#include "game/state/vars.h"
#include "game/state/fill_log.h"
#include "game/state/own_pictures.h"
#include "game/studio/picture_export.h"

namespace game::studio {

namespace {

// Vars::loadPicture() takes own pictures from the current engine's data folder; this takes them
// from the folder it is given.
std::shared_ptr<engine::Texture> pictureOf(int number, const std::filesystem::path& dataDir) {
  if (isOwnPicture(number)) return OwnPictures(dataDir).load(number);
  if (number < 1 || number > Vars::maxLevel) return nullptr;
  return engine::Resources::loadTexture("LEVEL/" + std::to_string(number));
}

// Finished: marked cleared in the store, or a saved painting that holds every cell.
bool finished(int number, const engine::Texture& picture, const std::filesystem::path& dataDir) {
  // "clears" covers built-in pictures only, so for an own picture the saved painting decides.
  if (!isOwnPicture(number)) {
    if (auto prefs = engine::KeyValueStore::open(dataDir / "prefs.sqlite3")) {
      const auto flags = Vars::parseClears(prefs->getString("clears"), Vars::maxLevel);
      if (number <= static_cast<int>(flags.size()) && flags[number - 1] != 0) return true;
    }
  }
  const auto file = dataDir / (std::to_string(number) + ".PNG");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  const auto painting = engine::loadPngFile(file, {picture.width(), picture.height()});
  // The loops below read both textures at the same coordinates, so the sizes must be equal.
  if (!painting || painting->width() != picture.width() || painting->height() != picture.height()) return false;
  // Transparent cells of the picture are holes and need no match; a single opaque cell of another
  // colour means unfinished.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.getPixel(x, y).a > 0 && !colorsMatch(picture.getPixel(x, y), painting->getPixel(x, y)))
        return false;
  return true;
}

// A 30 x 30 picture has 900 cells, which is group 1 and so kNames[0], "small".
const char* groupOf(const engine::Texture& t) {
  const int area = t.width() * t.height();
  static constexpr const char* kNames[] = {"small", "middle", "large"};
  return kNames[Vars::groupOfArea(area) - 1];
}

}  // namespace

int exportCommand(int number, const std::filesystem::path& outDir, const std::filesystem::path& dataDir,
                  std::ostream& out, std::ostream& err) {
  const auto picture = pictureOf(number, dataDir);
  // An empty texture is refused just like a missing one.
  if (!picture || picture->empty()) {
    err << "tessera: there is no picture " << number << "\n";
    return 1;
  }
  if (!finished(number, *picture, dataDir)) {
    err << "tessera: picture " << number << " is not finished yet; finish it to export it\n";
    return 1;
  }
  const auto order = timelapseOf(dataDir, number, *picture);
  const auto r = exportPicture(number, *picture, order, outDir);
  if (!r.ok) {
    err << "tessera: the export failed: " << r.error << "\n";
    return 1;
  }
  out << "Exported picture " << number << " to " << r.png.string() << " and " << r.gif.string() << "\n";
  return 0;
}

int importCommand(const std::filesystem::path& file, BoardSize size,
                  const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  auto r = importPictureFile(file, size);
  if (!r.picture) {
    err << "tessera: " << file.string() << " was not imported: " << r.error << "\n";
    return 1;
  }
  std::string error;
  const auto number = OwnPictures(dataDir).add(*r.picture, error);
  if (!number) {
    err << "tessera: " << error << "\n";
    return 1;
  }
  // The player is told the number counted from kOwnPictureBase: base + 3 is announced as 3.
  out << "Imported " << file.filename().string() << " as your picture " << (*number - kOwnPictureBase)
      << " (" << r.picture->width() << " x " << r.picture->height() << " cells, "
      << scanPicture(*r.picture).palette.size() << " colours) in the " << groupOf(*r.picture) << " list\n";
  return 0;
}

}  // namespace game::studio
