#include "engine/platform/frame_pacer.h"

#include <algorithm>

namespace engine {

namespace {
// A present that took a quarter of a period or more waited for the display. A vsync'd present
// waits for the rest of the period after the frame's work; one that shows the picture at once
// (a software window, a compositor that queues) returns in well under that.
constexpr double kWaitShare = 0.25;
// Presents seen before they count as a pace, and the share of them that must have waited.
constexpr int kMinSamples = 8;
constexpr int kWaitedOf16 = 12;
// The share of a period that a frame after a waiting present is held back at least.
constexpr double kBlockingFloor = 0.95;
}  // namespace

FramePacer::FramePacer(double refreshHz, bool vsync)
    : period_(1.0 / (refreshHz > 0 ? std::clamp(refreshHz, 24.0, 500.0) : 60.0)), vsync_(vsync) {}

double FramePacer::frameDone(double start, bool presented, double presentSeconds) {
  if (presented && vsync_) {
    waited_[static_cast<std::size_t>(samples_ % static_cast<int>(waited_.size()))] = presentSeconds >= kWaitShare * period_;
    ++samples_;
    const int n = std::min(samples_, static_cast<int>(waited_.size()));
    const int waited = static_cast<int>(std::count(waited_.begin(), waited_.begin() + n, true));
    blocking_ = samples_ >= kMinSamples && waited * 16 >= kWaitedOf16 * n;
  }
  if (presented && blocking_) {
    // The present waited for the display: the next frame may begin as soon as it returns, but
    // never much sooner than a period after this one began. On a busy machine presents can be
    // slow without any display behind them, and taken for a pace they would let the loop run
    // flat out; a frame that really waits for the refresh begins later than this anyway.
    hasNext_ = false;
    return start + kBlockingFloor * period_;
  }
  // One period after the slot this frame had: a frame that began a little late is not held back
  // a whole period more, so the rate stays the display's; one that began far late starts afresh.
  const double slot = hasNext_ ? std::max(next_, start - period_) : start;
  next_ = slot + period_;
  hasNext_ = true;
  return next_;
}

}  // namespace engine
