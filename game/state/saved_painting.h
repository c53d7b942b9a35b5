#pragma once
// Reading a saved painting ("<n>.PNG" in the data folder). The file's size is checked before it is
// read (no larger than a PNG of the picture's size can be) and the decoded image's size against
// a bound near the picture's. A file that fails either check or does not decode is set aside as
// "<n>.PNG.corrupt-<time>", so the next save cannot replace it unseen; the picture then starts
// unpainted. Never throws: a failure is a log line and no painting.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/gfx/texture.h"

namespace game {

// "12.PNG" for picture 12 (an own picture's number too); empty for a number that names no picture.
std::string savedPaintingName(std::int32_t num);

// The largest file a saved painting of a width x height picture can be: the raw rows stored
// without compression, PNG's framing, and room for a few small extra chunks.
std::size_t maxSavedPaintingBytes(int width, int height);

// The saved painting of picture num, whose picture is width x height; nullptr when there is none
// or it is not usable (then set aside, as above).
std::shared_ptr<engine::Texture> readSavedPainting(std::int32_t num, int width, int height);

// The same for the title's thumbnails (point filtered): a painting is kept between visits and
// decoded again only once its file changed (another stamp: written, replaced or removed), so a
// title built again does not read a hundred files. The texture is shared: never change its pixels.
std::shared_ptr<engine::Texture> savedPaintingThumbnail(std::int32_t num, int width, int height);
// Drops what savedPaintingThumbnail keeps (a new run of the game state).
void forgetSavedPaintingThumbnails();

}  // namespace game
