#include "game/game.h"

#include "game/play/items.h"
#include "game/play/level_manager.h"
#include "game/services/services.h"
#include "game/title/title.h"

namespace game {

void registerGame() {
  // Each subsystem adds its scenes and templates here.
  registerServices();
  registerLevel();
  registerTitle();
  refundUnsavedItemGold();
}

}  // namespace game
