/*
 * Turns the object by a step that reschedules itself under the name the constructor binds.
 */
#include "game/services/loader.h"

namespace game {

Loader::Loader() { handles("turn", &Loader::turn); }

void Loader::start() { turn(); }

void Loader::turn() {
  transform().localRotation -= kStep;
  // From 0, the twelfth step reaches -360 and wraps to 0.
  if (transform().localRotation <= -360) transform().localRotation += 360;
  invoke("turn", kInterval);
}

}  // namespace game
