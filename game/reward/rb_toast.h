#pragma once
// The points notice on the game screen: fades in and straight out again, showing the points the
// reward service awarded and which limit, if any, was reached.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"

namespace engine {
class Label;
}

namespace game {

class RBToast : public engine::Behaviour {
 public:
  float m_fDuration = 3;
  engine::ComponentRef<engine::Label> pointLabel, getPointLabel, noramUserOverLabel, noramGameOverLabel,
      userOverLabel, gameOverLabel;
  void StartRBTost(std::int32_t point, std::int32_t over);
};

}  // namespace game
