#pragma once
// SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT end a run through the game's normal
// quit, the same way as closing the window: the hosts see the signal at their next frame, ask the
// engine to quit, and the run ends by the path that saves the player's progress. SDL's own
// handlers are kept off: they turn a signal into an SDL_QUIT event that only a window's event loop
// would ever read, so a headless run that had started any SDL subsystem (sound, say) would never
// end.
//
// Until the run loop begins (quitSignalsReachTheRun) there is nothing to save, and the start may
// sit in a library call that never returns (SDL's connection to a session bus that does not
// answer): a signal then ends the process at once, by that signal.
namespace engine {

// Installs the handlers; call first thing, before SDL starts. The game sets these dispositions
// itself, whatever it inherited: a shell starting it in the background (`tessera &` from a
// script) passes SIGINT and SIGQUIT on ignored, and a parent may have blocked them. One exception:
// a SIGHUP ignored by the parent (nohup) stays ignored, with a log line, since that is what
// nohup asks for. A second signal of the same kind ends the process at once (SIGQUIT: with its
// core dump), so a run stuck in one long frame can still be stopped.
void installQuitSignals();
// From here a signal asks the run to end through its normal quit (see quitOnSignal). Call when
// the run loop (or a command that must finish what it writes) begins.
void quitSignalsReachTheRun();
// The signal that asked the run to end, or 0.
int quitSignal();
// Asks `engine` to quit, with one log line, once a signal has come.
class Engine;
bool quitOnSignal(Engine& engine);

}  // namespace engine
