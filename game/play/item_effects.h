#pragma once
// The power-up items' effect objects. EffectDelete and EffectDelect2 (spelled so) remove their
// object a fixed time after it starts; BombBurst and SpraySweep animate the bomb's burst and the
// spray's sweep over that life. The templates "brushEffect" and "sprayEffect" carry them.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace game {

class EffectDelete : public engine::Behaviour {
 public:
  static constexpr double LIFETIME = 1;
  void start() override;
};

class EffectDelect2 : public engine::Behaviour {
 public:
  static constexpr double LIFETIME = 2;
  void start() override;
};

// Grows from a small flash to `size` units across and fades out within a second.
class BombBurst : public engine::Behaviour {
 public:
  float size = 100;
  void update() override;

 private:
  double elapsed_ = 0;
};

// Sweeps a mist across the board box in three passes over 1.5 s, then fades out.
class SpraySweep : public engine::Behaviour {
 public:
  static constexpr double SWEEP = 1.5;
  void update() override;

 private:
  double elapsed_ = 0;
};

// Registers "brushEffect" (fx_bomb sprite, BombBurst, EffectDelete) and "sprayEffect" (fx_spray
// texture widget, SpraySweep, EffectDelect2).
void registerItemEffects();

}  // namespace game
