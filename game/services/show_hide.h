#pragma once
// Showing and hiding objects through handles that may have outlived them (then nothing happens):
// the panels, buttons and marks the screens switch on and off.
#include "engine/core/game_object.h"
#include "engine/ui/interaction.h"

namespace game {

inline void show(const engine::ObjectRef& o, bool on = true) {
  if (auto* g = o.get()) g->setActive(on);
}
inline void hide(const engine::ObjectRef& o) { show(o, false); }
// The child `name` of `o`, where both exist.
inline void showChild(engine::GameObject* o, const char* name, bool on) {
  if (!o) return;
  if (auto* c = o->findChild(name)) c->setActive(on);
}

// A control that is shown and takes presses: active, with its collider (if any) enabled.
inline bool usable(const engine::ObjectRef& button) {
  engine::GameObject* b = button.get();
  if (!b || !b->activeInHierarchy()) return false;
  auto* c = b->getComponent<engine::Collider>();
  return !c || c->enabled();
}

}  // namespace game
