#pragma once
// SIGTERM and SIGINT end a run through the game's normal quit, the same way as closing the window:
// the hosts see the signal at their next frame, ask the engine to quit, and the run ends by the
// path that saves the player's progress. SDL's own handlers are kept off: they turn a signal into
// an SDL_QUIT event that only a window's event loop would ever read, so a headless run that had
// started any SDL subsystem (sound, say) would never end.
namespace engine {

// Installs the handlers; call before SDL starts. A second signal of the same kind ends the
// process at once, so a run stuck in one long frame can still be stopped.
void installQuitSignals();
// The signal that asked the run to end (SIGTERM or SIGINT), or 0.
int quitSignal();
// Asks `engine` to quit, with one log line, once a signal has come.
class Engine;
bool quitOnSignal(Engine& engine);

}  // namespace engine
