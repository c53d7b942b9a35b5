/*
 * Builds a short confetti burst with a band of light and animates it until it removes itself.
 * play() creates the root, the pieces and the band, and update() then moves them by frame time.
 * All of them hang under the root, so destroying it ends the whole effect, and the pointer play()
 * returns must not be kept beyond that.
 */
#include "game/play/celebration.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/engine.h"
#include "engine/ui/widget.h"

namespace game {

namespace {

constexpr float kGravity = -1400.0f;  // units per second squared
constexpr float kSweepWidth = 160.0f;

// One small white square that confetti pieces tint; the sweep is a soft vertical band.
std::shared_ptr<engine::Texture> whiteSquare() {
  // Built on first use and shared by all pieces; the colour is set on each widget, not in the
  // texture.
  static const auto t = [] {
    auto s = std::make_shared<engine::Texture>(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) s->setPixel(x, y, engine::Color::white());
    return s;
  }();
  return t;
}

std::shared_ptr<engine::Texture> sweepBand() {
  static const auto t = [] {
    auto s = std::make_shared<engine::Texture>(32, 1);
    for (int x = 0; x < 32; ++x) {
      // d runs from about -0.97 to 0.97 across the band, so alpha is about 0.03 at the edges and
      // 0.55 in the middle.
      const float d = (x + 0.5f) / 16.0f - 1.0f;
      s->setPixel(x, 0, {1, 1, 1, 0.55f * (1 - d * d)});
    }
    s->pointFilter = false;
    return s;
  }();
  return t;
}

}  // namespace

Celebration* Celebration::play(engine::GameObject* parent, const std::vector<engine::Color>& colours, engine::Vec2 size,
                               engine::Vec2 boardMin, engine::Vec2 boardMax, unsigned seed, int depth) {
  engine::Engine& e = parent->engine();
  engine::GameObject* root = e.createObject("Celebration", parent);
  auto* panel = root->addComponent<engine::Panel>();
  panel->depth = depth;
  auto* self = root->addComponent<Celebration>();
  self->boardMin_ = boardMin;
  self->boardMax_ = boardMax;

  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // The white fallback keeps the modulo below from dividing by zero.
  const std::vector<engine::Color> ink = colours.empty() ? std::vector<engine::Color>{engine::Color::white()} : colours;
  for (int i = 0; i < kPieces; ++i) {
    engine::GameObject* p = e.createObject("Confetti", root);
    auto* w = p->addComponent<engine::TextureWidget>();
    w->setTexture(whiteSquare());
    // Each draw advances the shared generator, so adding or reordering draws changes the paths a
    // given seed produces.
    const float side = 10 + 10 * unit(rng);
    w->setSize(side, side * (0.5f + unit(rng)));
    engine::Color c = ink[static_cast<std::size_t>(i) % ink.size()];
    c.a = 1;
    w->setColor(c);
    // Bursts up from the bottom corners and the top edge, then falls.
    const int from = i % 3;
    const float x = from == 0 ? -size.x / 2 : from == 1 ? size.x / 2 : (unit(rng) - 0.5f) * size.x;
    const float y = from == 2 ? size.y / 2 + 300 * unit(rng) : -size.y / 2;
    p->transform.localPosition = engine::Vec3{x, y, 0};
    // Corner pieces fly inward: rightward from the left corner, leftward from the right.
    const float vx = from == 0 ? 200 + 500 * unit(rng) : from == 1 ? -(200 + 500 * unit(rng)) : (unit(rng) - 0.5f) * 300;
    // Against kGravity, a launch at 1300 to 2000 rises roughly 600 to 1430 units.
    const float vy = from == 2 ? -100 * unit(rng) : 1300 + 700 * unit(rng);
    self->pieces_.push_back({p, {vx, vy}, (unit(rng) - 0.5f) * 1080});
  }
  self->sweep_ = e.createObject("Sweep", root);
  auto* band = self->sweep_->addComponent<engine::TextureWidget>();
  band->setTexture(sweepBand());
  band->setSize(kSweepWidth, boardMax.y - boardMin.y);
  band->setDepth(-1);
  self->sweep_->transform.localPosition = engine::Vec3{boardMin.x - kSweepWidth, (boardMin.y + boardMax.y) / 2, 0};
  return self;
}

void Celebration::update() {
  const float dt = engine::Time::deltaTime();
  elapsed_ += dt;
  if (elapsed_ >= kSeconds) {
    engine().destroy(&gameObject());
    return;
  }
  // Stays at 1 until 0.4 seconds remain, then falls to 0; at 1.6 of 1.8 seconds it is 0.5.
  const float fade = std::clamp((kSeconds - elapsed_) / 0.4f, 0.0f, 1.0f);
  for (Piece& p : pieces_) {
    p.velocity.y += kGravity * dt;
    // The cap stops a long frame from reversing the sideways motion: above two thirds of a second
    // the factor would turn negative.
    p.velocity.x *= 1.0f - std::min(1.0f, 1.5f * dt);  // air drag
    const engine::Vec3 at = p.obj->transform.localPosition;
    p.obj->transform.localPosition = engine::Vec3{at.x + p.velocity.x * dt, at.y + p.velocity.y * dt, 0};
    p.obj->transform.localRotation = p.obj->transform.localRotation + p.spin * dt;
    if (auto* w = p.obj->getComponent<engine::TextureWidget>(); w && fade < 1) w->setAlpha(fade);
  }
  // The light crosses the board in the first second.
  const float t = std::min(1.0f, elapsed_ / 1.0f);
  // Starts and ends one band width outside the board: for edges at -300 and 300, x runs from -460
  // to 460.
  const float x = boardMin_.x - kSweepWidth + t * (boardMax_.x - boardMin_.x + 2 * kSweepWidth);
  sweep_->transform.localPosition = engine::Vec3{x, (boardMin_.y + boardMax_.y) / 2, 0};
  // Hidden once across, while the confetti keeps falling.
  sweep_->setActive(t < 1);
}

}  // namespace game
