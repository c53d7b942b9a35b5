#include "game/game.h"

#include "game/services/services.h"

namespace game {

void registerGame() {
  // Each subsystem adds its scenes and templates here.
  registerServices();
}

}  // namespace game
