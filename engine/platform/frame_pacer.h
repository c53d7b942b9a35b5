#pragma once
// Paces the window's frame loop to the display: a frame starts no sooner than one refresh period
// after the one before (60 Hz when the display does not say), so nothing is presented more often
// than the display can show it. A present that waits for the display (vsync that really blocks) is
// a pace of its own and the loop then needs no sleep; a present that returns at once is no pace,
// whatever the renderer claims, and is measured so: the pacer watches how long presents take.
//
// Pure arithmetic on seconds of any steady clock, so a test can drive it on a fake one.
#include <array>

namespace engine {

class FramePacer {
 public:
  // refreshHz <= 0: unknown (60 Hz). vsync: the renderer was asked to wait for the display.
  FramePacer(double refreshHz, bool vsync);
  double period() const { return period_; }
  // A frame began at `start`; if it presented, its present ended at `presentEnd` after taking
  // `presentSeconds`. Returns the earliest time the next frame may begin.
  double frameDone(double start, bool presented, double presentSeconds, double presentEnd);
  // Presents have been seen to wait for the display: the loop is paced by them.
  bool presentBlocks() const { return blocking_; }
  // A long wait (a still window asleep) ends: the next frame may begin at once.
  void resume() { hasNext_ = false; }

 private:
  double period_;
  bool vsync_;
  bool blocking_ = false;
  bool hasNext_ = false;
  double next_ = 0;
  // The last presents: whether each waited for the display (took a good part of a period).
  std::array<bool, 16> waited_{};
  int samples_ = 0;
  double lastPresentEnd_ = 0;
  bool havePresent_ = false;
};

}  // namespace engine
