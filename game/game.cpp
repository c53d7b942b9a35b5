#include "game/game.h"

#include "game/play/level_manager.h"
#include "game/services/services.h"

namespace game {

void registerGame() {
  // Each subsystem adds its scenes and templates here.
  registerServices();
  registerLevel();
}

}  // namespace game
