#include "game/board/pixel.h"

#include <string>

#include "game/play/level_manager.h"
#include "game/state/vars.h"

namespace game {

namespace {
constexpr Color kHighlight{0.7f, 0.7f, 0.7f, 1};
Color withAlpha(Color c, float a) {
  c.a = a;
  return c;
}
}  // namespace

void PIXEL::awake() {
  if (!img) img = gameObject().getComponent<engine::Sprite>();
}

engine::Sprite* PIXEL::sprite() { return img.get(); }

void PIXEL::setInit(std::int32_t _num, const Color& _color, bool) {
  if (auto* s = sprite()) s->setSpriteName("img_" + std::to_string(_num));
  color = _color;
  num = _num;
}

void PIXEL::becomeCorrect(const Color& c, bool credited) {
  correct = true;
  if (auto* s = sprite()) {
    s->setSpriteName("rect");
    s->setColor(c);
    s->setDepth(1);
  }
  if (auto* m = Vars::manager.get()) m->correct(num, credited);
}

void PIXEL::setColor(const Color& c) {
  if (correct) return;
  chechColor = c;
  if (colorsMatch(color, c)) {
    becomeCorrect(c, true);
    return;
  }
  if (auto* s = sprite()) s->setColor(withAlpha(c, 0.6f));
}

void PIXEL::setColorInit(const Color& c) {
  if (correct) return;
  chechColor = c;
  if (colorsMatch(color, c)) {
    becomeCorrect(c, false);
    return;
  }
  if (auto* s = sprite()) s->setColor(c);
}

void PIXEL::setActive(bool yn) {
  auto* s = sprite();
  if (yn) {
    if (s) s->setColor(kHighlight);
    return;
  }
  if (correct) return;
  if (s) s->setColor(withAlpha(chechColor, 0.6f));
}

void PIXEL::reset() {
  if (correct) return;
  chechColor = Color::white();
  if (auto* s = sprite()) {
    s->setSpriteName("img_" + std::to_string(num));
    s->setColor(withAlpha(Color::white(), 0.6f));
  }
}

void PIXEL::clear() {
  if (auto* s = sprite()) {
    s->setSpriteName("img_" + std::to_string(num));
    s->setColor(Color::white());
  }
  color = Color::white();
  chechColor = Color::white();
  correct = false;
}

}  // namespace game
