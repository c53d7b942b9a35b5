// The settings keys of the tessera binary: the game's, and the app's own (window and command-line
// behaviour, read in app/), which are added to kAppKeys.
#include "app/settings_keys.h"

#include <vector>

#include "engine/io/settings.h"
#include "game/game.h"

namespace app {
namespace {

const std::vector<engine::SettingInfo> kAppKeys = {};

}  // namespace

void registerSettingKeys() {
  game::registerSettingKeys();
  engine::registerSettingKeys(kAppKeys);
}

}  // namespace app
