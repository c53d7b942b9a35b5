#pragma once
// Draws what the cameras see. One implementation on SDL_Renderer serves the window (accelerated
// where possible) and headless runs (a software renderer on a surface).
//
// Per Panel it keeps vertex batches grouped by texture and rebuilds a widget's quads only when its
// version or its transform relative to the panel changed, so a still frame rebuilds nothing;
// cameras and panel transforms apply as one matrix per batch when drawing.
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "engine/gfx/texture.h"

struct SDL_Renderer;

namespace engine {

struct RenderStats {
  int drawCalls = 0;
  int widgetsRebuilt = 0;
  int widgetsDrawn = 0;
  bool reusedFrame = false;  // nothing drawn changed: the last picture was shown again
};

class Renderer {
 public:
  // Draws on an existing SDL renderer whose output is the logical 720 x 1280 screen.
  static std::unique_ptr<Renderer> create(SDL_Renderer* target);
  // A software renderer drawing into its own 720 x 1280 surface.
  static std::unique_ptr<Renderer> createHeadless();
  virtual ~Renderer() = default;

  // Clears and draws every active camera of the engine.
  virtual void render(Engine& engine) = 0;
  // Only clears and presents (the cost of an empty frame, for benchmarks).
  virtual void renderBare() = 0;
  virtual void present() = 0;
  // The last frame as an upright RGBA texture (bottom row first, as textures are).
  virtual std::optional<Texture> readPixels() = 0;
  bool screenshot(const std::filesystem::path& file);
  virtual const RenderStats& stats() const = 0;
};

}  // namespace engine
