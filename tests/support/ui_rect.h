#pragma once
// Where a widget lies on the screen: its rectangle in its camera's space, through its parents'
// positions and scales (the cameras of the game's screens show the logical screen, centred).
#include "engine/core/engine.h"
#include "engine/ui/widget.h"

namespace testsupport {

struct Rect {
  float l, b, r, t;
  bool overlaps(const Rect& o) const { return l < o.r && o.l < r && b < o.t && o.b < t; }
  bool contains(const Rect& o) const { return l <= o.l && r >= o.r && b <= o.b && t >= o.t; }
};

inline Rect rectOf(const engine::Widget& w) {
  engine::Vec2 mn = w.localMin(), mx = w.localMax();
  for (engine::GameObject* g = &w.gameObject(); g && !g->getComponent<engine::Camera>(); g = g->transform.parent()) {
    const auto& t = g->transform;
    mn = {mn.x * t.localScale.x + t.localPosition.x, mn.y * t.localScale.y + t.localPosition.y};
    mx = {mx.x * t.localScale.x + t.localPosition.x, mx.y * t.localScale.y + t.localPosition.y};
  }
  return {mn.x, mn.y, mx.x, mx.y};
}

}  // namespace testsupport
