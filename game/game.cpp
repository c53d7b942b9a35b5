#include "game/game.h"

#include "game/play/level_manager.h"

namespace game {

void registerGame() {
  // Each subsystem adds its scenes and templates here.
  registerLevel();
}

}  // namespace game
