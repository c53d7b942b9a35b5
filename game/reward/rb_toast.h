#pragma once
// The points notice on the game screen: fades in quickly, stays opaque, fades out, showing the points the
// reward service awarded and which limit, if any, was reached. Its object carries a Panel whose
// alpha the fade drives, so every label below fades together.
//
// The labels speak the player's language (Vars::countryCode at the time of the notice); the ones
// a result shows are stacked from the top of the notice in field order, so no two overlap.
#include <cstdint>
#include <string>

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
  // Shows the labels for `over` (0 none passed, 1 the game's limit just passed, 2 the player's,
  // 3 the game's limit reached, 4 the player's) and starts the fade; other values change no label.
  void StartRBTost(std::int32_t point, std::int32_t over);
  // Sets the five fixed captions in the player's language.
  void setCaptions();

  // The points as pointLabel shows them ("3 points", "3포인트", "3ポイント").
  static std::string pointsText(std::int32_t point, const std::string& country);

 private:
  void stackShownLabels();
  engine::Routine fade();
};

}  // namespace game
