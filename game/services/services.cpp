/*
 * Sets up the address notice and registers the recipe by which a sound holder is built.
 */
#include "game/services/services.h"

#include "engine/core/engine.h"
#include "engine/io/resources.h"
#include "game/services/address_notice.h"
#include "game/services/sound_source.h"

namespace game {

void registerServices() {
  installAddressNotice();
  engine::Resources::registerTemplate("soundSource", [](engine::GameObject* parent) {
    engine::GameObject* o = engine::Engine::current().createObject("soundSource", parent);
    auto* holder = o->addComponent<SoundSource>();
    // loadOnce shares its clips between holders, so a second one under the same assets folder
    // reads no loaded file again.
    holder->snd_btn = SoundSource::loadOnce("snd_btn");
    holder->snd_select = SoundSource::loadOnce("snd_select");
    holder->snd_wrong = SoundSource::loadOnce("snd_wrong");
    holder->snd_clear = SoundSource::loadOnce("snd_clear");
    return o;
  });
}

}  // namespace game
