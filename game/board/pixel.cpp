#include "game/board/pixel.h"

#include <algorithm>
#include <string>

#include "game/board/board.h"
#include "game/board/board_sprites.h"
#include "game/state/vars.h"

namespace game {

// The board's grid lives in board.h, which knows no cell type; its look-up is here with the cell's.
PIXEL* PixelGrid::at(int x, int y) const {
  if (!contains(x, y)) return nullptr;
  return cells_[idx(x, y)].get();
}

namespace {
constexpr Color kHighlight{0.7f, 0.7f, 0.7f, 1};
constexpr Color kInkDark{0.12f, 0.14f, 0.19f, 1}, kInkLight{1, 1, 1, 1};
constexpr Color kGridLine{0.42f, 0.47f, 0.55f, 0.45f};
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
  shownTint_ = tint;
  engine::TileDetail d;
  d.number = std::to_string(num);
  d.ink = markPx_ > 0 ? board_sprites::markedInk(tint, mark_, markPx_, kInkDark, kInkLight)
                      : board_sprites::contrastInk(tint, kInkDark, kInkLight);
  d.line = kGridLine;
  if (farTint) {
    const float g = 1 - 0.4f * (1 - lightness(color));
    d.farColor = {g, g, g, 1};
  }
  if (wrongPaint_) {
    // Ink against the paint as it shows over the page: dark on light paint, white on dark.
    d.flag = board_sprites::contrastInk(tint);
    d.flagLeg = board_sprites::kWrongFlagLeg;
  }
  s->setDetail(d);
}

void PIXEL::setMark(const Color& mark, int px) {
  if (px == markPx_ && mark == mark_) return;
  mark_ = mark;
  markPx_ = px;
  auto* s = sprite();
  if (!s || !s->detail()) return;  // a correct cell shows no number
  engine::TileDetail d = *s->detail();
  d.ink = px > 0 ? board_sprites::markedInk(shownTint_, mark, px, kInkDark, kInkLight)
                 : board_sprites::contrastInk(shownTint_, kInkDark, kInkLight);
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

void PIXEL::showSolid(const Color& c) {
  correct = true;
  wrongPaint_ = false;
  if (auto* s = sprite()) {
    s->setSpriteName("rect");
    s->clearDetail();
    s->setColor(c);
    s->setDepth(1);
  }
}

void PIXEL::becomeCorrect(const Color& c, bool credited) {
  showSolid(c);
  if (auto* b = board.get()) {
    if (credited) b->paintedRight(cell);
    b->correct(num, credited);
  }
}

void PIXEL::setColor(const Color& c) {
  if (correct) return;
  chechColor = c;
  if (colorsMatch(color, c)) {
    becomeCorrect(c, true);
    return;
  }
  wrongPaint_ = true;
  showOpen(withAlpha(c, 0.6f), colorsMatch(c, Color::white()));
}

void PIXEL::setColorInit(const Color& c) {
  if (correct) return;
  chechColor = c;
  if (colorsMatch(color, c)) {
    becomeCorrect(c, false);
    return;
  }
  wrongPaint_ = true;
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
  wrongPaint_ = false;
  if (auto* s = sprite()) s->setSpriteName("img_" + std::to_string(num));
  showOpen(withAlpha(Color::white(), 0.6f), true);
}

void PIXEL::reopen() {
  correct = false;
  if (auto* s = sprite()) s->setDepth(0);
  reset();
}

void PIXEL::clear() {
  if (auto* s = sprite()) s->setSpriteName("img_" + std::to_string(num));
  color = Color::white();
  chechColor = Color::white();
  correct = false;
  wrongPaint_ = false;
  showOpen(Color::white(), true);
}

}  // namespace game
