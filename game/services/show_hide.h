#pragma once
// Showing and hiding objects through handles that may have outlived them (then nothing happens):
// the panels, buttons and marks the screens switch on and off.
#include "engine/core/game_object.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"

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

// A control turned on (opaque, pressable) or off (half transparent, presses ignored).
inline void setButtonActive(const engine::ObjectRef& button, bool on) {
  engine::GameObject* b = button.get();
  if (!b) return;
  if (auto* s = b->getComponent<engine::Widget>()) s->setAlpha(on ? 1.f : 0.5f);
  if (auto* c = b->getComponent<engine::Collider>()) c->setEnabled(on);
}

}  // namespace game
