#include "game/services/screen_shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/platform/device.h"
#include "engine/ui/interaction.h"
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
    // A scale near zero counts as 1, to avoid dividing by it. For a width of 720, w is 800, and a
    // dim at scale 0.5 is set 1600 wide.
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
      // With n = 100 the margin is 16, the arm 30 and the thickness 11. Pixel (20, 40) folds to
      // (4.5, 24.5), inside the upright arm, so it is white.
      const bool inArm = (px >= 0 && px <= arm && py >= 0 && py <= thick) || (py >= 0 && py <= arm && px >= 0 && px <= thick);
      if (inArm) t->setPixel(x, y, {1, 1, 1, 1});
    }
  t->pointFilter = false;
  return t;
}

namespace {
// A finger's width, the usual smallest target on a touch page; a little over, so rounding never
// leaves a control a hair short.
constexpr float kFingerPx = 44.5f;
}  // namespace

void fitFingers(engine::GameObject* root) {
  const float css = engine::Device::cssPxPerUnit();
  if (!root || css <= 0 || !engine::Device::touchPrimary()) return;
  std::vector<engine::GameObject*> todo{root};
  while (!todo.empty()) {
    engine::GameObject* o = todo.back();
    todo.pop_back();
    for (auto* k : o->transform.children()) todo.push_back(k);
    auto* c = o->getComponent<engine::Collider>();
    if (!c || !(o->getComponent<engine::Button>() || o->getComponent<engine::ClickListener>())) continue;
    engine::Vec2 a, b;
    c->localRect(a, b);
    const engine::Affine2 m = o->transform.worldMatrix();
    const engine::Vec2 p = m.apply(a), q = m.apply(b);
    const float px = std::min(std::fabs(q.x - p.x), std::fabs(q.y - p.y)) * css;
    if (px <= 0) continue;
    const float f = px < kFingerPx ? kFingerPx / px : 1;
    const engine::Vec3 s = o->transform.localScale;
    o->transform.localScale = {s.x * f, s.y * f, s.z};
    // One that reaches over the screen's edge (grown now or before) moves in to be whole on it;
    // those wholly beside the screen (the palette's other pages) stay where they wait.
    const float half = screenWidth() / 2, grownHalf = std::fabs(q.x - p.x) * f / 2, centre = (p.x + q.x) / 2;
    const float lo = centre - grownHalf, hi = centre + grownHalf;
    const float over = hi > half && lo < half ? half - hi : lo < -half && hi > -half ? -half - lo : 0;
    const float perLocal = s.x != 0 && b.x != a.x ? std::fabs(q.x - p.x) / std::fabs(b.x - a.x) / std::fabs(s.x) : 0;
    if (over != 0 && perLocal > 0) {
      const engine::Vec3 at = o->transform.localPosition;
      o->transform.localPosition = {at.x + over / perLocal, at.y, at.z};
    }
  }
}

}  // namespace game
