#include "engine/platform/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A present waited for the display when it took a quarter of a period or more and it ended on the
// display's beat: a whole number of periods (within a millisecond) after the last one ended. A
// vsync'd present waits for the rest of the period after the frame's work; one that shows the
// picture at once returns in well under that, and one that is merely slow (a busy X server)
// ends off the beat.
constexpr double kWaitShare = 0.25;
constexpr double kBeat = 0.001;
// Presents seen before they count as a pace, and the share of them that must have waited.
constexpr int kMinSamples = 8;
constexpr int kWaitedOf16 = 12;
// The share of a period that a frame after a waiting present is held back at least.
constexpr double kBlockingFloor = 0.95;
}  // namespace

FramePacer::FramePacer(double refreshHz, bool vsync)
    : period_(1.0 / (refreshHz > 0 ? std::clamp(refreshHz, 24.0, 500.0) : 60.0)), vsync_(vsync) {}

double FramePacer::frameDone(double start, bool presented, double presentSeconds, double presentEnd) {
  if (presented && vsync_) {
    const double end = presentEnd;
    const double periods = (end - lastPresentEnd_) / period_;
    const double k = std::round(periods);
    const bool onBeat = havePresent_ && k >= 1 && std::fabs(periods - k) * period_ < kBeat;
    lastPresentEnd_ = end;
    havePresent_ = true;
    waited_[static_cast<std::size_t>(samples_ % static_cast<int>(waited_.size()))] =
        presentSeconds >= kWaitShare * period_ && onBeat;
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
  // One period after the slot this frame had: a frame that began a little late (a sleep that
  // overslept) keeps the cadence, so the rate stays the display's and never above it; one that
  // began more than a period late starts a new cadence.
  const double slot = hasNext_ && start - next_ <= period_ ? next_ : start;
  next_ = slot + period_;
  hasNext_ = true;
  return next_;
}

}  // namespace engine
