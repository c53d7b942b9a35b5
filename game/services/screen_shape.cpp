#include "game/services/screen_shape.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/widget.h"
#include "game/state/vars.h"

namespace game {

float screenWidth() {
  const float w = static_cast<float>(engine::Screen::width());
  if (Vars::screenWid != 0) Vars::screenWid = w / 720.0f;
  return w;
}

void coverScreen(float width) {
  const float w = std::max(800.0f, width + 80);
  engine::Engine::current().forEachObject([w](engine::GameObject& o) {
    if (o.name != "dim" || o.destroyed()) return;
    if (auto* s = o.getComponent<engine::Sprite>()) s->setSize(w, std::max(1320.0f, s->height()));
  });
}

void Relayout::set(std::function<void(float)> apply) {
  apply_ = std::move(apply);
  width_ = screenWidth();
  if (apply_) apply_(width_);
}

void Relayout::update() {
  const float w = screenWidth();
  if (w == width_) return;
  width_ = w;
  if (apply_) apply_(w);
}

}  // namespace game
