/*
 * Drives an engine by explicit calls, with each frame given its time step instead of reading a
 * clock. The constructor settles the data folder and makeEngine builds the engine on it; restart
 * repeats only the second part, so stored data survives into the new engine. Input helpers fill
 * the engine's queue, and frame() consumes it.
 */
#include "engine/platform/headless_host.h"

#include <atomic>
#include <system_error>

#include <unistd.h>

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/platform/quit_signal.h"
#include "engine/platform/web_polling.h"
#include "engine/io/player_data.h"

namespace engine {

HeadlessHost::HeadlessHost() : HeadlessHost(Options{}) {}

HeadlessHost::HeadlessHost(Options options) : options_(std::move(options)) {
  if (options_.dataDir) {
    dataDir_ = *options_.dataDir;
  } else {
    static std::atomic<int> counter{0};
    // The process id separates concurrent runs and the counter separates hosts within one process.
    // Clearing the folder first removes what an earlier process with the same id may have left.
    dataDir_ = std::filesystem::temp_directory_path() /
               ("tessera-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
    ownsDir_ = true;
  }
  makeEngine();
}

HeadlessHost::~HeadlessHost() {
  // The engine goes first, so that its store is no longer in use when the folder is deleted.
  engine_.reset();
  if (ownsDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

void HeadlessHost::makeEngine() {
  // Destroys the old engine before the new one exists. The assignment alone would build the new
  // one first.
  engine_.reset();
  engine_ = std::make_unique<Engine>();
  addWebPolling(*engine_);
  engine::setDataFolder(*engine_, std::make_unique<DataFolder>(dataDir_));
  engine::setPrefs(*engine_, KeyValueStore::open(dataDir_ / "prefs.sqlite3"));
}

void HeadlessHost::restart() { makeEngine(); }

void HeadlessHost::frame() { frame(options_.frameSeconds); }
void HeadlessHost::frame(double dt) {
  engine_->frame(dt);
  // No window to change: full screen is only recorded.
  if (auto want = engine_->takeFullscreenRequest()) engine_->setFullscreenShown(*want);
  quitOnSignal(*engine_);
}
void HeadlessHost::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

void HeadlessHost::advance(double seconds) {
  // The small margin absorbs rounding in the summed steps: 0.5 s at 1/60 s should take 30 frames,
  // and a sum landing just under 0.5 would otherwise cost a 31st. At least one frame runs, even
  // for 0 seconds.
  const double end = engine_->time() + seconds - 1e-9;
  do {
    frame();
  } while (engine_->time() < end);
}

void HeadlessHost::click(Vec2 p) {
  pointerDown(p);
  frame();
  pointerUp(p);
  frame();
}

void HeadlessHost::pinch(Vec2 a0, Vec2 b0, Vec2 a1, Vec2 b1, int steps) {
  auto& q = engine_->inputQueue();
  q.fingerDown(0, a0);
  q.fingerDown(1, b0);
  frame();
  for (int i = 1; i <= steps; ++i) {
    // With 10 steps t runs from 0.1 to 1, so the last move lands exactly on a1 and b1.
    float t = static_cast<float>(i) / static_cast<float>(steps);
    q.fingerMove(0, a0 + (a1 - a0) * t);
    q.fingerMove(1, b0 + (b1 - b0) * t);
    frame();
  }
  q.fingerUp(0, a1);
  q.fingerUp(1, b1);
  frame();
  frame();
}

}  // namespace engine
