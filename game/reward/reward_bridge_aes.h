#pragma once
// The reward-points client: a scene-surviving singleton that keeps the player's account with the
// reward service, reports the daily login and requests points over sealed HTTPS requests.
//
// The public operations below are what the screens call; the protocol, the fields and the rest of
// the client are built with the reward service.
#include <cstdint>

#include "engine/core/routine.h"
#include "game/services/singleton.h"

namespace game {

class RewardBridgeAES : public Singleton<RewardBridgeAES> {
 public:
  static constexpr std::int32_t STATE_SIGNOUT = -1;
  static constexpr std::int32_t STATE_PROCESS = 0;
  static constexpr std::int32_t STATE_SIGNIN = 1;
  static constexpr std::int32_t STATE_TOAST = 2;

  engine::Routine IRBStart();
  void RBStart();
  void RBFocus();
  void RBPause();
  std::int32_t GetRBState() const;
  void SetRBState(std::int32_t s);
  void SetRbPoint(std::int32_t pt);
  std::int32_t GetRbPoint() const;
  void GetRewardBridgePoint();
  std::int32_t GetRealRbPoint() const;
  void SetRealRbPoint(std::int32_t pt);
  std::int32_t GetRBOver() const;
  void SetRBOver(std::int32_t b);
  void ClearState();
  void OnRewerdBridgeButton();
};

}  // namespace game
