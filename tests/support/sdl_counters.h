#pragma once
// What the test binary's SDL calls really did: it links with --wrap for SDL_RenderPresent and
// SDL_WaitEventTimeout, so every present and every wait of the process passes through here,
// whatever a renderer or a host reports about itself.
namespace testsupport {

long realPresents();
// Wall seconds spent inside SDL_WaitEventTimeout, and the calls made to it (each ends in a wake-up).
double secondsWaited();
long waits();

}  // namespace testsupport
