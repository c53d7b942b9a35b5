#include "game/game.h"

namespace game {

void registerGame() {
  // Each subsystem adds its scenes and templates here.
}

}  // namespace game
