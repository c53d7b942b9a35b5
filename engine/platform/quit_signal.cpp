/*
 * Turns termination signals into a quit request that the frame loop picks up. The handler only
 * records the signal once the run has begun; before that it prints a line and lets the signal kill
 * the process. Hosts call quitOnSignal from their frames, which passes the recorded signal on to
 * the engine.
 */
#include "engine/platform/quit_signal.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Written by the handler and read by the loop, hence the type that a handler may set. 0 means
// none, as no signal has that number.
volatile std::sig_atomic_t received = 0;
std::atomic<bool> running{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Also called inside the handler, so it returns only string literals and allocates nothing.
const char* signalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
  }
}

extern "C" void onQuitSignal(int sig) {
  if (running.load()) {
    received = sig;
    return;
  }
  // During the start: say so (write is safe here) and end by the same signal, whose handler
  // SA_RESETHAND has already put back to the default. It is delivered as this handler returns.
  const int saved = errno;
  const char* name = signalName(sig);
  constexpr char kHead[] = "tessera: ";
  constexpr char kTail[] = " during the start: quitting at once\n";
  // The sizes leave out each array's closing zero byte.
  [[maybe_unused]] ssize_t n = ::write(2, kHead, sizeof kHead - 1);
  n = ::write(2, name, std::strlen(name));
  n = ::write(2, kTail, sizeof kTail - 1);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = saved;
}

}  // namespace

void installQuitSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // the second one ends the process at once
  sigset_t unblock;
  sigemptyset(&unblock);
  for (const int sig : kSignals) {
    if (sig == SIGHUP) {
      struct sigaction old{};
      if (::sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
        log("SIGHUP is ignored, as the program that started the game asked (nohup): closing the terminal "
            "leaves the game running");
        continue;
      }
    }
    ::sigaction(sig, &sa, nullptr);
    // Only signals that got the handler are unblocked, and only after the loop: one already
    // pending while blocked is delivered at the unblocking and must find its handler in place.
    sigaddset(&unblock, sig);
  }
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void quitSignalsReachTheRun() { running.store(true); }

int quitSignal() { return received; }

bool quitOnSignal(Engine& engine) {
  const int sig = received;
  if (sig == 0) return false;
  // Called each frame, so an engine already quitting is neither logged nor asked again, while the
  // result stays true.
  if (!engine.quitRequested()) {
    log(std::string("quitting on ") + signalName(sig) + ": saving and closing");
    engine.quit();
  }
  return true;
}

}  // namespace engine
