/*
 * Stands in for two SDL calls to count them: the linker's --wrap sends each call to its __wrap_
 * function, which updates a counter and passes the call on through __real_. The counters only
 * grow, so the figure for one step is the difference between a reading before it and one after.
 */
#include "support/sdl_counters.h"

#include <SDL.h>

#include <atomic>
#include <chrono>

namespace {
std::atomic<long> gPresents{0};
std::atomic<long long> gWaitedNs{0};
std::atomic<long> gWaits{0};
}  // namespace

extern "C" void __real_SDL_RenderPresent(SDL_Renderer* r);
extern "C" void __wrap_SDL_RenderPresent(SDL_Renderer* r) {
  gPresents.fetch_add(1, std::memory_order_relaxed);
  __real_SDL_RenderPresent(r);
}
extern "C" int __real_SDL_WaitEventTimeout(SDL_Event* ev, int ms);
extern "C" int __wrap_SDL_WaitEventTimeout(SDL_Event* ev, int ms) {
  // Counted before the call, so a wait still in progress is in gWaits while its time is not yet in
  // gWaitedNs.
  gWaits.fetch_add(1, std::memory_order_relaxed);
  const auto t0 = std::chrono::steady_clock::now();
  const int got = __real_SDL_WaitEventTimeout(ev, ms);
  gWaitedNs.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count(),
                      std::memory_order_relaxed);
  return got;
}

namespace testsupport {

long realPresents() { return gPresents.load(); }
double secondsWaited() { return static_cast<double>(gWaitedNs.load()) / 1e9; }
long waits() { return gWaits.load(); }

}  // namespace testsupport
