/*
 * Loads the icon image, turns its rows over and hands them to SDL; a failure is logged and leaves
 * the window's icon as it was.
 */
#include "engine/platform/window_icon.h"

#include <SDL.h>

#include <cstring>
#include <vector>

#include "engine/gfx/png.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace engine {

bool setWindowIcon(SDL_Window* window) {
  auto icon = loadPngFile(Resources::root() / "ui" / "app_icon.png");
  if (!icon || icon->empty()) {
    log("window: no icon (ui/app_icon.png missing or unreadable)");
    return false;
  }
  // Textures keep the bottom row first; SDL surfaces start at the top.
  const int w = icon->width(), h = icon->height();
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(h));
  // In an image of 64 rows, row 0 is copied from row 63.
  for (int y = 0; y < h; ++y)
    std::memcpy(&pixels[row * static_cast<std::size_t>(y)], &icon->bytes()[row * static_cast<std::size_t>(h - 1 - y)], row);
  // The surface borrows the pixels, so the vector must outlive it.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, static_cast<int>(row), SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    log(std::string("window: no icon (") + SDL_GetError() + ")");
    return false;
  }
  SDL_SetWindowIcon(window, s);  // SDL copies the pixels
  SDL_FreeSurface(s);
  return true;
}

}  // namespace engine
