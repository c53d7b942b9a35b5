#pragma once
// Loader: the spinner of a loading overlay. From its start it turns its object 30 degrees
// clockwise every 0.2 s (a full turn in 2.4 s) for as long as the object lives.
#include "engine/core/behaviour.h"

namespace game {

class Loader : public engine::Behaviour {
 public:
  static constexpr float kStep = 30;
  static constexpr double kInterval = 0.2;
  Loader();
  void start() override;
  void turn();
};

}  // namespace game
