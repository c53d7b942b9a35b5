#include "engine/platform/quit_signal.h"

#include <SDL.h>

#include <csignal>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void onQuitSignal(int sig) { received = sig; }

}  // namespace

void installQuitSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // the second one ends the process at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

int quitSignal() { return received; }

bool quitOnSignal(Engine& engine) {
  const int sig = received;
  if (sig == 0) return false;
  if (!engine.quitRequested()) {
    log(std::string("quitting on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") + ": saving and closing");
    engine.quit();
  }
  return true;
}

}  // namespace engine
