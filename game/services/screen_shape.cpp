#include "game/services/screen_shape.h"

#include <algorithm>
#include <cmath>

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
  const float w = std::max(800.0f, width + 80), h = 1400;
  engine::Engine::current().forEachObject([w, h](engine::GameObject& o) {
    if (o.name != "dim" || o.destroyed()) return;
    auto* s = o.getComponent<engine::Sprite>();
    if (!s) return;
    // In the dim's own units: a panel shrunk for a narrow phone shrinks its dim too.
    const engine::Affine2 m = o.transform.worldMatrix();
    const float sx = std::fabs(m.a) > 1e-4f ? std::fabs(m.a) : 1, sy = std::fabs(m.d) > 1e-4f ? std::fabs(m.d) : 1;
    s->setSize(w / sx, h / sy);
  });
}

void toggleFullscreen() {
  auto& e = engine::Engine::current();
  e.requestFullscreen(!e.fullscreen());
}

std::shared_ptr<engine::Texture> fullscreenIcon(int n) {
  auto t = std::make_shared<engine::Texture>(n, n);
  const float m = n * 0.16f, arm = n * 0.3f, thick = n * 0.11f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Distance into the nearest corner's L, folded onto the lower-left one.
      const float px = std::min(x + 0.5f, n - x - 0.5f) - m, py = std::min(y + 0.5f, n - y - 0.5f) - m;
      const bool inArm = (px >= 0 && px <= arm && py >= 0 && py <= thick) || (py >= 0 && py <= arm && px >= 0 && px <= thick);
      if (inArm) t->setPixel(x, y, {1, 1, 1, 1});
    }
  t->pointFilter = false;
  return t;
}

}  // namespace game
