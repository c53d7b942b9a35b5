#include "game/board/colour_cues.h"

#include <numeric>

#include "engine/io/kv_store.h"
#include "engine/io/settings.h"
#include "game/board/board_sprites.h"
#include "game/board/pixel.h"
#include "game/board/board.h"
#include "game/state/vars.h"
#include "game/board/colour_vision.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

constexpr int kSymbolPixels = 48;   // texture side; drawn smaller, smoothly
constexpr float kCellShare = 0.3f;  // of the cell's side, in its top-left corner beside the number
constexpr float kButtonSymbol = 34;  // units, on the palette button's upper right
const engine::Vec2 kSymbolAt{26, 26};
constexpr engine::Color kBadge{0.97f, 0.97f, 0.98f, 1};
std::shared_ptr<engine::Texture> badgeTexture() {
  static const std::shared_ptr<engine::Texture> t = board_sprites::smooth(board_sprites::disc(48));
  return t;
}

float lightness(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

}  // namespace

ColourCues& ColourCues::of(Board& m) {
  if (auto* c = m.gameObject().getComponent<ColourCues>()) return *c;
  return *m.gameObject().addComponent<ColourCues>();
}

bool ColourCues::optionOn() {
  auto& prefs = engine::prefs();
  if (prefs.hasKey("colourSymbols")) return prefs.getInt("colourSymbols") != 0;
  return engine::Settings::get("ui.colour_symbols", "off") == "on";
}

void ColourCues::setOption(bool on) {
  engine::prefs().setInt("colourSymbols", on ? 1 : 0);
  ++optionChanges_;
}

Board* ColourCues::host() const { return gameObject().getComponent<Board>(); }

std::shared_ptr<engine::Texture> ColourCues::symbol(std::size_t k, bool lightInk) {
  const std::size_t slot = 2 * k + (lightInk ? 1 : 0);
  if (textures_.size() <= slot) textures_.resize(slot + 1);
  if (!textures_[slot]) {
    const Color ink = lightInk ? Color{1, 1, 1, 0.95f} : Color{0.1f, 0.1f, 0.12f, 0.9f};
    textures_[slot] = std::make_shared<engine::Texture>(makeSymbol(static_cast<int>(k), kSymbolPixels, ink));
    textures_[slot]->pointFilter = false;
  }
  return textures_[slot];
}

bool ColourCues::cellSymbolsShown() const {
  const engine::GameObject* l = layer_.get();
  return l && l->activeSelf();
}

const engine::TextureWidget* ColourCues::symbolAt(int x, int y) const {
  if (x < 0 || y < 0 || height_ <= 0) return nullptr;
  const std::size_t i = static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
  if (i >= cells_.size()) return nullptr;
  const engine::TextureWidget* w = cells_[i].get();
  return w && w->gameObject().activeSelf() ? w : nullptr;
}

void ColourCues::build() {
  Board* m = host();
  if (!m) return;
  option_ = optionOn();
  optionSeen_ = optionChanges_;
  // Palette buttons: a symbol in ink that shows on the button's own colour.
  const auto confusable = confusableColours(Vars::pickColor);
  buttonShown_.assign(m->colourButtons().size(), false);
  for (std::size_t k = 0; k < m->colourButtons().size(); ++k) {
    engine::GameObject* b = m->colourButtons()[k].get();
    if (!b || k >= Vars::pickColor.size()) continue;
    const bool on = option_ || (k < confusable.size() && confusable[k]);
    engine::GameObject* s = b->findChild("symbol");
    engine::GameObject* badge = b->findChild("symbolBadge");
    if (!s && on) {
      // On a light disc of its own: the symbol stands half on the button and half on the bar,
      // and dark ink on the disc reads over any colour of either, by day and by night.
      badge = engine().createObject("symbolBadge", b);
      badge->transform.localPosition = {kSymbolAt.x, kSymbolAt.y, 0};
      auto* d = badge->addComponent<engine::TextureWidget>();
      d->setTexture(badgeTexture());
      d->setSize(kButtonSymbol + 8, kButtonSymbol + 8);
      d->setColor(kBadge);
      d->setDepth(5);
      s = engine().createObject("symbol", b);
      s->transform.localPosition = {kSymbolAt.x, kSymbolAt.y, 0};
      auto* w = s->addComponent<engine::TextureWidget>();
      w->setSize(kButtonSymbol, kButtonSymbol);
      w->setDepth(6);
    }
    if (s) {
      if (auto* w = s->getComponent<engine::TextureWidget>()) w->setTexture(symbol(k, false));
      s->setActive(on);
    }
    if (badge) badge->setActive(on);
    buttonShown_[k] = on;
  }

  // Cells: one symbol each, made only with the option on.
  if (engine::GameObject* old = layer_.get()) engine().destroy(old);
  layer_ = {};
  cells_.clear();
  counted_ = -1;
  height_ = m->pixels.height();
  engine::GameObject* board = m->parent.get();
  if (!option_ || !board || m->pixels.width() <= 0) return;
  // In the cells' own frame and cached layer, as the board's marks are.
  engine::GameObject* layer = engine().createObject("symbols", board);
  layer_ = layer;
  const float cell = m->pixelSize;
  cells_.resize(static_cast<std::size_t>(m->pixels.width()) * static_cast<std::size_t>(height_));
  m->forEachCell([&](PIXEL& c, int x, int y) {
    if (c.correct || c.num < 1) return;
    engine::GameObject* o = engine().createObject("symbol", layer);
    o->transform.localPosition = {(x + 0.04f) * cell, (y + 1 - 0.04f) * cell, 0};
    auto* w = o->addComponent<engine::TextureWidget>();
    w->setPivot(engine::pivot::TopLeft);
    w->setSize(kCellShare * cell, kCellShare * cell);
    w->setDepth(4);  // over the cells (0, 1), their numbers and the board's marks
    w->setTexture(symbol(static_cast<std::size_t>(c.num - 1), false));
    cells_[static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y)] = w;
  });
}

void ColourCues::hidePainted() {
  Board* m = host();
  if (!m) return;
  m->forEachCell([&](PIXEL& c, int x, int y) {
    const std::size_t i = static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
    engine::TextureWidget* w = i < cells_.size() ? cells_[i].get() : nullptr;
    if (!w) return;
    if (c.correct) {
      w->gameObject().setActive(false);
      return;
    }
    // Ink against what the cell shows: its wrong paint, or the white of an unpainted cell.
    const bool painted = c.chechColor.a > 0 && !colorsMatch(c.chechColor, Color::white());
    w->setTexture(symbol(static_cast<std::size_t>(c.num - 1), painted && lightness(c.chechColor) < 0.45f));
  });
}

void ColourCues::sync(bool newBoard) {
  Board* m = host();
  if (!m) return;
  if (newBoard || optionSeen_ != optionChanges_ || buttonShown_.size() != m->colourButtons().size()) build();
  engine::GameObject* layer = layer_.get();
  if (!layer) return;
  const bool readable = m->cameraSize > 0 && m->pixelSize / m->cameraSize >= kMinCellPixels;
  if (layer->activeSelf() != readable) layer->setActive(readable);
  const std::int64_t left = std::accumulate(m->checkCnt.begin(), m->checkCnt.end(), std::int64_t{0});
  if (left != counted_) {
    counted_ = left;
    hidePainted();
  }
}

}  // namespace game
