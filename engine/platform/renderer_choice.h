#pragma once
// Which SDL renderer serves this machine. With a real GPU, SDL's accelerated renderer; where the
// accelerated renderer would be OpenGL on a software rasteriser (Mesa's llvmpipe, softpipe or
// swrast, and their kind elsewhere), SDL's own software renderer, which is leaner and faster
// there. The setting window.renderer (auto | software | gpu) overrides the choice.
#include <string>
#include <string_view>

namespace engine {

struct RendererChoice {
  bool software = false;
  std::string why;  // for the log: what was found and what decided
};

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that runs on the CPU.
bool isSoftwareRasteriser(std::string_view glRenderer);

// The choice from the setting's value and the OpenGL renderer string (empty: none could be read).
RendererChoice chooseRenderer(std::string_view setting, std::string_view glRenderer);

// The OpenGL renderer string of this display, read in a short-lived child process so that the GL
// driver (tens of megabytes, for a software one) never loads into the game. Empty when there is
// no OpenGL or the probe failed (said in `error`). Call before SDL's video is started.
std::string probeGlRenderer(std::string& error);

}  // namespace engine
