#pragma once
// Draws what the cameras see. One implementation on SDL_Renderer serves the window (accelerated
// where possible) and headless runs (a software renderer on a surface).
//
// Layout is in the logical screen (1280 high, as wide as the output's shape: engine/core/input.h),
// but drawing happens at the output's real pixel size: the frame is rasterised at pixelScale() =
// output height / 1280 real pixels per logical pixel, text and cached layers at the size they
// appear, and fills the whole output (no bars). The cameras sit at the frame's centre.
//
// The renderer is retained. Per Panel it keeps vertex batches grouped by texture and rebuilds a
// widget's quads only when its version or its transform relative to the panel changed; a cached
// Panel keeps its drawing in a texture of its own. When the change log (engine/core/tracked.h)
// names every change since the last frame, no scene walk happens: the changed widgets are rebuilt,
// the cached layers redraw their rectangles and the frame is redrawn inside the changed screen
// rectangles only. A frame in which nothing drawn changed draws and presents nothing.
//
// To mark a subtree for a layer of its own, set Panel::cached (engine/ui/widget.h). The one
// implementation lives in engine/gfx/renderer/, a file for each thing it owns: scene_walk.cpp (the
// frame, the scene walk and the change log), panels.cpp (panel batches and widget geometry),
// textures.cpp (textures and labels), layers.cpp (the cached layers) and digit_atlas.cpp (the
// board's numbers); sdl_renderer.h holds the records they share.
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "engine/gfx/texture.h"

struct SDL_Renderer;

namespace engine {
class Label;
}

namespace engine {

struct RenderStats {
  int drawCalls = 0;
  int batchesDrawn = 0;      // widgets of one texture drawn together (the software renderer copies
                             // each upright quad of a batch on its own: more draw calls)
  int widgetsRebuilt = 0;
  int widgetsDrawn = 0;      // widgets in view in the frame shown
  bool reusedFrame = false;  // nothing drawn changed: nothing was drawn
  bool presented = false;    // the last present() showed a new picture
  bool walked = false;       // the scene was walked (otherwise the change log said what changed)
  bool checked = false;      // a debug build walked a still screen to catch changes made without
                             // notice (not counted as walked)
  bool partial = false;      // only rectangles of the frame were drawn again
  int layerItemsDrawn = 0;   // widgets drawn into cached layers
  int layersRasterised = 0;  // cached layers drawn whole (a new board, a settled zoom)
};

class Renderer {
 public:
  // Draws on an existing SDL renderer at its output's pixel size; the host maps window events to
  // logical pixels.
  static std::unique_ptr<Renderer> create(SDL_Renderer* target);
  // A software renderer drawing into its own surface of width x height pixels, of any shape; the
  // logical screen's height fits it (1440 x 2560 draws everything at twice the size, for sharp
  // screenshots). The engine's screen width should follow the same shape (Engine::setScreenShape).
  static std::unique_ptr<Renderer> createHeadless(int width = 720, int height = 1280);
  virtual ~Renderer() = default;

  // Draws what changed since the last frame (everything, the first time).
  virtual void render(Engine& engine) = 0;
  // Only clears a frame-sized target, copies it to the window (headless: nothing to copy) and
  // presents: the cost of an empty frame, for benchmarks. The frame drawn last is kept.
  virtual void renderBare() = 0;
  // Shows the last rendered picture; does nothing when render() drew nothing new.
  virtual void present() = 0;
  // The next render() draws everything again, cached layers included (the window was exposed or
  // resized, or the device lost its textures).
  virtual void invalidate() = 0;
  // A frame is wanted even if nothing changes: a cached layer waits to be drawn at a settled zoom.
  virtual bool wantsFrame() const = 0;
  // Real pixels per logical pixel.
  virtual float pixelScale() const = 0;
  // The last frame as an upright RGBA texture (bottom row first, as textures are), resampled to
  // the logical screen (1280 high).
  virtual std::optional<Texture> readPixels() = 0;
  // The same at the frame's real pixel size.
  virtual std::optional<Texture> readNativePixels() = 0;
  // Writes the frame at its real pixel size as a PNG file.
  bool screenshot(const std::filesystem::path& file);
  virtual const RenderStats& stats() const = 0;
  // The size a label's text is drawn at, in the label's own units (text wider than the label's
  // box is drawn smaller, to fit it); nullopt for empty text or no font.
  virtual std::optional<Vec2> labelExtent(const Label& label) = 0;
};

}  // namespace engine
