#include "game/board/pixel.h"

#include <algorithm>
#include <string>

#include "game/play/level_manager.h"
#include "game/state/vars.h"

namespace game {

namespace {
constexpr Color kHighlight{0.7f, 0.7f, 0.7f, 1};
constexpr Color kInkDark{0.2f, 0.23f, 0.29f, 1}, kInkLight{1, 1, 1, 1};
constexpr Color kGridLine{0.42f, 0.47f, 0.55f, 0.45f};
// What lies under a translucent cell: the board's light page.
constexpr Color kPage{0.93f, 0.95f, 0.98f, 1};
Color withAlpha(Color c, float a) {
  c.a = a;
  return c;
}
float lightness(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
}  // namespace

// Seen from far, where no number can be read, an open cell shows a light grey of its target's
// lightness, so the picture's shapes show through; a painted or highlighted cell keeps its colour.
void PIXEL::showOpen(const Color& tint, bool farTint) {
  auto* s = sprite();
  if (!s) return;
  s->setColor(tint);
  engine::TileDetail d;
  d.number = std::to_string(num);
  const float a = std::clamp(tint.a, 0.f, 1.f);
  const float shown = lightness(tint) * a + lightness(kPage) * (1 - a);
  d.ink = shown < 0.5f ? kInkLight : kInkDark;
  d.line = kGridLine;
  if (farTint) {
    const float g = 1 - 0.4f * (1 - lightness(color));
    d.farColor = {g, g, g, 1};
  }
  s->setDetail(d);
}

void PIXEL::awake() {
  if (!img) img = gameObject().getComponent<engine::Sprite>();
}

engine::Sprite* PIXEL::sprite() { return img.get(); }

void PIXEL::setInit(std::int32_t _num, const Color& _color, bool) {
  if (auto* s = sprite()) s->setSpriteName("img_" + std::to_string(_num));
  color = _color;
  num = _num;
  showOpen(Color::white(), true);
}

void PIXEL::becomeCorrect(const Color& c, bool credited) {
  correct = true;
  if (auto* s = sprite()) {
    s->setSpriteName("rect");
    s->clearDetail();
    s->setColor(c);
    s->setDepth(1);
  }
  if (auto* m = Vars::manager.get()) {
    if (credited) m->paintedRight(cell);
    m->correct(num, credited);
  }
}

void PIXEL::setColor(const Color& c) {
  if (correct) return;
  chechColor = c;
  if (colorsMatch(color, c)) {
    becomeCorrect(c, true);
    return;
  }
  showOpen(withAlpha(c, 0.6f), colorsMatch(c, Color::white()));
}

void PIXEL::setColorInit(const Color& c) {
  if (correct) return;
  chechColor = c;
  if (colorsMatch(color, c)) {
    becomeCorrect(c, false);
    return;
  }
  showOpen(c, colorsMatch(c, Color::white()));
}

void PIXEL::setActive(bool yn) {
  if (yn) {
    showOpen(kHighlight, false);
    return;
  }
  if (correct) return;
  showOpen(withAlpha(chechColor, 0.6f), colorsMatch(chechColor, Color::white()));
}

void PIXEL::reset() {
  if (correct) return;
  chechColor = Color::white();
  if (auto* s = sprite()) s->setSpriteName("img_" + std::to_string(num));
  showOpen(withAlpha(Color::white(), 0.6f), true);
}

void PIXEL::clear() {
  if (auto* s = sprite()) s->setSpriteName("img_" + std::to_string(num));
  color = Color::white();
  chechColor = Color::white();
  correct = false;
  showOpen(Color::white(), true);
}

}  // namespace game
