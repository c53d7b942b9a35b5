#include "game/game.h"

#include "game/title/title.h"

namespace game {

void registerGame() {
  // Each subsystem adds its scenes and templates here.
  registerTitle();
}

}  // namespace game
