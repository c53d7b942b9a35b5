/*
 * Turns frames of active play into whole seconds per picture in PlayStats. tick() adds frame times
 * to pending_, flush() moves the whole seconds and the cell count to the store, and open() starts
 * the count for another picture. seconds() joins the stored and the pending part.
 */
#include "game/play/paint_clock.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/widget.h"
#include "game/play/level_manager.h"
#include "game/state/play_stats.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

bool anyInput() {
  using engine::Input;
  if (Input::touchCount() > 0 || Input::wheelDelta() != 0 || !(Input::panAxis() == engine::Vec2{0, 0})) return true;
  for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k)
    if (Input::getKeyDown(static_cast<engine::Key>(k)) || Input::getKey(static_cast<engine::Key>(k))) return true;
  return false;
}

PlayStats stats() { return PlayStats(engine::prefs()); }

}  // namespace

void PaintClock::tick() {
  const bool playing = lm_.isStart && !lm_.flow.isPause && !lm_.flow.isRestart && !lm_.items.isUnpick && !lm_.shop.isShopOpen;
  if (!playing) return;
  const double now = lm_.engine().time();
  if (anyInput()) lastInput_ = now;
  if (now - lastInput_ <= IDLE) pending_ += engine::Time::deltaTime();
  if (pending_ >= FLUSH) flush();
}

void PaintClock::flush() {
  const double whole = std::floor(pending_);
  // Cells alone are worth a write, even with 0 whole seconds.
  if (whole <= 0 && cells_ == 0) return;
  stats().add(picture_, static_cast<std::int32_t>(whole), cells_, PlayStats::today());
  // The fraction waits for the next flush: 5.3 stores 5 and keeps 0.3.
  pending_ -= whole;
  cells_ = 0;
}

void PaintClock::open(std::int32_t picture, bool newPainting) {
  // Must run before picture_ changes, so the rest goes to the old picture.
  flush();
  picture_ = picture;
  pending_ = 0;
  lastInput_ = -1e9;
  if (newPainting) stats().restartPicture(picture);
}

std::int64_t PaintClock::seconds() const {
  return stats().pictureSeconds(picture_) + static_cast<std::int64_t>(pending_);
}

}  // namespace game
