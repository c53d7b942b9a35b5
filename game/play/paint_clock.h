#pragma once
// The time spent painting the open picture, and the cells painted, into the store (play_stats.h).
// A frame counts while the board is played (built, not paused, not complete, no item panel or
// shop up) and the player touched, clicked, pressed a key, turned the wheel or moved a stick
// within IDLE seconds: time away from the game with the board open is not painting. What is
// counted reaches the store every FLUSH seconds counted, when the board is left and when the app
// goes to the background. A part of LevelManager (level_manager.h), which reaches it as `clock`.
#include <cstdint>


namespace game {

class LevelManager;

class PaintClock {
 public:
  static constexpr double IDLE = 10, FLUSH = 5;

  explicit PaintClock(LevelManager& lm) : lm_(lm) {}

  // Each frame, from the frame handler.
  void tick();
  // A cell painted right for the first time in this painting.
  void cellPainted() { ++cells_; }
  // What is counted, into the store.
  void flush();
  // A board for `picture` is built; without a saved painting it is a new painting, whose time
  // starts at 0.
  void open(std::int32_t picture, bool newPainting);
  // The open picture's painted seconds, stored and not yet stored.
  std::int64_t seconds() const;

 private:
  LevelManager& lm_;
  std::int32_t picture_ = 0;
  double pending_ = 0;  // counted seconds not yet in the store
  std::int32_t cells_ = 0;
  double lastInput_ = -1e9;
};

}  // namespace game
