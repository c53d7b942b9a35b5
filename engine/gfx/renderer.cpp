// The renderer's public face: the factories and the screenshot. The SDL renderer itself lives in
// engine/gfx/renderer/ (sdl_renderer.h says which room holds what).
#include "engine/gfx/renderer.h"

#include <fstream>

#include "engine/gfx/png.h"
#include "engine/gfx/renderer/sdl_renderer.h"
#include "engine/core/log.h"

namespace engine {

bool Renderer::screenshot(const std::filesystem::path& file) {
  auto pixels = readNativePixels();
  if (!pixels) return false;
  auto png = encodePng(*pixels);
  if (!png) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  out.close();
  if (!out) {
    log("screenshot could not be written: " + file.string());
    return false;
  }
  return true;
}

std::unique_ptr<Renderer> Renderer::create(SDL_Renderer* target) {
  if (!target) return nullptr;
  // The frame is drawn at the output's size and copied over all of it; events are mapped by the host.
  SDL_RenderSetLogicalSize(target, 0, 0);
  SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
  return std::make_unique<rendering::SdlRenderer>(target, nullptr);
}

std::unique_ptr<Renderer> Renderer::createHeadless(int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    log(std::string("renderer: headless surface could not be made: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    log(std::string("renderer: software renderer could not be made: ") + SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  return std::make_unique<rendering::SdlRenderer>(r, surface);
}

}  // namespace engine