// The items' effect objects: the bomb's burst and the spray's sweep, and their timed removal.
#include "game/play/item_effects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/io/resources.h"
#include "engine/ui/widget.h"

namespace game {

namespace {

// Cubic ease-out for t from 0 to 1: fast at first, then settling, so t = 0.5 already gives 0.875.
float easeOut(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

// The removal is scheduled once, at the start. One second outlasts the burst's fade, which ends at
// 0.9 s.
void EffectDelete::start() { engine().destroy(&gameObject(), LIFETIME); }
// Two seconds cover the 1.5 s sweep and its 0.45 s fade.
void EffectDelect2::start() { engine().destroy(&gameObject(), LIFETIME); }

void BombBurst::update() {
  elapsed_ += engine::Time::deltaTime();
  const float t = static_cast<float>(elapsed_);
  const float grow = easeOut(std::min(1.f, t / 0.45f));
  // The division by 256 matches the sprite size set in the template. With size 100 the burst grows
  // from 25 to 110 units across.
  const float s = size * (0.25f + 0.85f * grow) / 256.f;
  transform().localScale = {s, s, 1};
  transform().localRotation += 90.f * engine::Time::deltaTime();
  // Bright for a quarter second, then gone by 0.9 s.
  const float a = t < 0.25f ? 1.f : std::max(0.f, 1.f - (t - 0.25f) / 0.65f);
  if (auto* w = gameObject().getComponent<engine::Widget>()) w->setAlpha(a);
}

void SpraySweep::update() {
  elapsed_ += engine::Time::deltaTime();
  // Waypoints in the UI root's space: in from the top left, three passes over the board box.
  static constexpr std::array<engine::Vec2, 5> path{{{-400, 450}, {280, 360}, {-280, 140}, {280, -80}, {0, -200}}};
  const float t = static_cast<float>(std::min(elapsed_, SWEEP) / SWEEP);
  // The whole part of seg picks the leg and the rest is the progress along it: at 0.9 s, t is 0.6
  // and seg 2.4, so leg 2 at 0.4.
  const float seg = t * static_cast<float>(path.size() - 1);
  // At t = 1 seg is 4; the cap holds i at 3 with f = 1, which ends on the last waypoint and keeps
  // path[i + 1] in range.
  const std::size_t i = std::min(path.size() - 2, static_cast<std::size_t>(seg));
  float f = seg - static_cast<float>(i);
  // Smoothstep slows the mist at each waypoint, so the turns look soft; 0.4 becomes 0.352.
  f = f * f * (3 - 2 * f);
  const engine::Vec2 p = path[i] + (path[i + 1] - path[i]) * f;
  transform().localPosition = {p.x, p.y, 0};
  const float pulse = 1.f + 0.15f * std::sin(static_cast<float>(elapsed_) * 18.f);
  const float grow = 0.8f + 0.8f * std::min(1.f, static_cast<float>(elapsed_) / 0.3f);
  transform().localScale = {grow * pulse, grow * pulse, 1};
  // Set from the elapsed time rather than added up, so the tilt swings within 20 either way.
  transform().localRotation = 20.f * std::sin(static_cast<float>(elapsed_) * 5.f);
  if (auto* w = gameObject().getComponent<engine::Widget>()) {
    const float fade = elapsed_ <= SWEEP ? 0.9f : std::max(0.f, 0.9f * (1.f - static_cast<float>(elapsed_ - SWEEP) / 0.45f));
    w->setAlpha(fade);
  }
}

// Has to run before either effect is created by its template name.
void registerItemEffects() {
  engine::Resources::registerTemplate("brushEffect", [](engine::GameObject* parent) {
    engine::GameObject* o = engine::Engine::current().createObject("brushEffect", parent);
    auto* s = o->addComponent<engine::Sprite>();
    s->setSpriteName("fx_bomb");
    s->setSize(256, 256);
    s->setDepth(5);
    // BombBurst reads size on each update, so a caller may set it on the new object; otherwise it
    // stays 100.
    o->addComponent<BombBurst>();
    o->addComponent<EffectDelete>();
    return o;
  });
  engine::Resources::registerTemplate("sprayEffect", [](engine::GameObject* parent) {
    engine::GameObject* o = engine::Engine::current().createObject("sprayEffect", parent);
    auto* t = o->addComponent<engine::TextureWidget>();
    t->setTexture(engine::Resources::loadTexture("fx_spray"));
    t->setSize(256, 256);
    t->setDepth(6);
    o->addComponent<SpraySweep>();
    o->addComponent<EffectDelect2>();
    return o;
  });
}

}  // namespace game
