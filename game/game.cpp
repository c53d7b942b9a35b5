/*
 * Registers the game's parts, settles item payments and loads the theme, and picks the opening
 * scene.
 */
#include "game/game.h"

#include "engine/core/engine.h"
#include "engine/io/settings.h"
#include "engine/platform/device.h"
#include "game/state/item_payments.h"
#include "game/play/level_manager.h"
#include "game/services/services.h"
#include "game/services/theme.h"
#include "game/title/title.h"

namespace game {

void registerGame() {
  registerSettingKeys();
  // Each subsystem adds its scenes and templates here.
  registerServices();
  registerLevel();
  registerTitle();
  settleItemPayments();
  Theme::load();
}

std::string firstScene(const engine::Engine& e) {
  // The setting defaults to 1, so off Android a 0 skips ahead; an empty name at index 1 falls back
  // to scene 0.
  if (!engine::Device::isAndroid() && engine::Settings::getInt("more.show_at_start", 1) == 0)
    if (std::string next = e.sceneNameAt(1); !next.empty()) return next;
  return e.sceneNameAt(0);
}

}  // namespace game
