#include "game/board/board_aids.h"

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ui/interaction.h"
#include "game/board/board_sprites.h"
#include "game/board/pixel.h"
#include "game/board/board.h"
#include "game/services/screen_shape.h"
#include "game/state/vars.h"

namespace game {

namespace {

// A mark is hidden by its opacity, not by its object: the renderer redraws one widget's rectangle
// for that, where an object that changes its active state makes it walk the whole scene.
void hideMark(engine::TextureWidget& w) { w.setAlpha(0); }

// With the cells: the board draws every sprite of a depth before the numbers of that depth, so a
// mark lies over its cell's colour and under its digit.
constexpr int kMarkDepth = 0;
constexpr float kFindSize = 64;        // the find control, UI units
constexpr float kMarkerSize = 52;
constexpr float kRingSize = 80;        // the palette button's own size
constexpr int kRingDepth = 2;          // over the button's colour, under its number
constexpr float kRingSteps = 256;      // arc steps in a turn: about a pixel each at the rim
// The board area as the player sees it, the rectangle the edge markers sit on (inside it, clear
// of the side columns and the shop button) and the view's centre come from the screen's layout
// (LevelLayout), as does the find control's place beside the count label.

std::shared_ptr<engine::Texture> shared(engine::Texture t, bool smooth) {
  auto p = std::make_shared<engine::Texture>(std::move(t));
  p->pointFilter = !smooth;
  return p;
}

// What an open cell shows: its wrong paint at the opacity of paint, or its plain number.
engine::Color shownBy(const PIXEL& c) {
  if (c.chechColor == Color::white()) return Color::white();
  return {c.chechColor.r, c.chechColor.g, c.chechColor.b, 0.6f};
}

}  // namespace

BoardAids& BoardAids::of(Board& m) {
  if (auto* a = m.gameObject().getComponent<BoardAids>()) return *a;
  return *m.gameObject().addComponent<BoardAids>();
}

Board* BoardAids::host() const { return gameObject().getComponent<Board>(); }

engine::GameObject* BoardAids::ui() const {
  Board* m = host();
  return m ? m->uiPanel.get() : nullptr;
}

std::int32_t BoardAids::chosenColour() const {
  Board* m = host();
  if (!m) return -1;
  const std::int32_t s = m->selectColor;
  if (s < 0 || s >= static_cast<std::int32_t>(Vars::pickColor.size()) || s >= static_cast<std::int32_t>(m->checkCnt.size()))
    return -1;
  return s;
}

void BoardAids::sync(bool newSelection) {
  syncMarks(newSelection);
  syncFindControl();
  syncMarkers();
  syncRings();
}

// ---- marks

const engine::TextureWidget* BoardAids::markAt(int x, int y) const {
  for (std::size_t i = 0; i < markCells_.size(); ++i)
    if (markCells_[i] == Index{x, y})
      if (auto* w = marks_[i].get(); w && w->gameObject().activeSelf() && w->alpha() > 0) return w;
  return nullptr;
}

void BoardAids::syncMarks(bool force) {
  Board* m = host();
  if (!m) return;
  const std::int32_t colour = chosenColour();
  // The layer is a child of the board container, in the cells' own frame and inside their cached
  // layer: a mark that changes redraws its cell's rectangle there, and a pan or a zoom moves the
  // marks with the cells at no cost. A new board (which empties the container) makes a new layer.
  engine::GameObject* board = m->parent.get();
  if (!board) return;
  engine::GameObject* layer = markLayer_.get();
  if (!layer) {
    layer = engine().createObject("marks", board);
    markLayer_ = layer;
    marks_.clear();
    markCells_.clear();
    force = true;
  }
  syncMarkSize();
  if (force || colour != markColour_) {
    remark(colour);
    return;
  }
  if (colour < 0 || m->checkCnt[static_cast<std::size_t>(colour)] == markCount_) return;
  // Cells of the colour were painted (by hand, pen, bomb or spray): their marks go, one by one.
  markCount_ = m->checkCnt[static_cast<std::size_t>(colour)];
  std::size_t keep = 0;
  for (std::size_t i = 0; i < markCells_.size(); ++i) {
    PIXEL* c = m->pixels.at(markCells_[i].x, markCells_[i].y);
    if (c && !c->correct) {
      if (keep != i) {
        // Open ones to the front, hidden ones behind them for reuse; the widgets stay where they are.
        std::swap(markCells_[keep], markCells_[i]);
        std::swap(marks_[keep], marks_[i]);
      }
      ++keep;
    } else {
      if (c) c->clearMark();
      if (auto* w = marks_[i].get()) hideMark(*w);
    }
  }
  markCells_.resize(keep);
  reslot();
}

std::int32_t* BoardAids::slotOf(Index c) {
  if (!c.isCell() || slotH_ <= 0 || c.y >= slotH_) return nullptr;
  const std::size_t i = static_cast<std::size_t>(c.x) * static_cast<std::size_t>(slotH_) + static_cast<std::size_t>(c.y);
  return i < markSlot_.size() ? &markSlot_[i] : nullptr;
}

void BoardAids::reslot() {
  Board* m = host();
  slotH_ = m ? m->pixels.height() : 0;
  markSlot_.assign(m ? static_cast<std::size_t>(m->pixels.width()) * static_cast<std::size_t>(slotH_) : 0, -1);
  for (std::size_t i = 0; i < markCells_.size(); ++i)
    if (std::int32_t* s = slotOf(markCells_[i])) *s = static_cast<std::int32_t>(i);
}

void BoardAids::cellPainted(Index at) {
  Board* m = host();
  std::int32_t* slot = slotOf(at);
  if (!m || !slot || *slot < 0 || markColour_ < 0) return;
  PIXEL* c = m->pixels.at(at.x, at.y);
  if (c && !c->correct) return;
  if (c) c->clearMark();
  // The last placed mark takes the freed slot; the freed mark joins the hidden ones behind.
  const std::size_t i = static_cast<std::size_t>(*slot), last = markCells_.size() - 1;
  if (auto* w = marks_[i].get()) hideMark(*w);
  std::swap(marks_[i], marks_[last]);
  markCells_[i] = markCells_[last];
  markCells_.pop_back();
  *slot = -1;
  if (i < markCells_.size())
    if (std::int32_t* moved = slotOf(markCells_[i])) *moved = static_cast<std::int32_t>(i);
  --markCount_;
}

void BoardAids::remark(std::int32_t colour) {
  Board* m = host();
  markColour_ = colour;
  markCount_ = colour >= 0 ? m->checkCnt[static_cast<std::size_t>(colour)] : -1;
  std::vector<Index> cells;
  if (colour >= 0) {
    const Color& pick = Vars::pickColor[static_cast<std::size_t>(colour)];
    m->forEachCell([&](PIXEL& c, int x, int y) {
      if (!c.correct && colorsMatch(c.color, pick)) cells.emplace_back(x, y);
    });
  }
  for (const Index& was : markCells_)
    if (PIXEL* c = m->pixels.at(was.x, was.y)) c->clearMark();
  // Every mark object of the layer is either placed on one of these cells or hidden.
  std::erase_if(marks_, [](const auto& w) { return w.get() == nullptr; });
  for (std::size_t i = 0; i < cells.size(); ++i) placeMark(i, cells[i]);
  for (std::size_t i = cells.size(); i < marks_.size(); ++i)
    if (auto* w = marks_[i].get()) hideMark(*w);
  markCells_ = std::move(cells);
  reslot();
}

void BoardAids::placeMark(std::size_t i, Index cell) {
  Board* m = host();
  if (i >= marks_.size()) {
    engine::GameObject* o = engine().createObject("mark", markLayer_.get());
    auto* w = o->addComponent<engine::TextureWidget>();
    w->setPivot(engine::pivot::BottomLeft);
    w->setDepth(kMarkDepth);
    marks_.push_back(w);
  }
  engine::TextureWidget* w = marks_[i].get();
  if (!w) return;
  w->setTexture(markTex_);
  w->setSize(m->pixelSize, m->pixelSize);
  w->gameObject().transform.localPosition = {m->pixelSize * static_cast<float>(cell.x),
                                             m->pixelSize * static_cast<float>(cell.y), 0};
  if (PIXEL* c = m->pixels.at(cell.x, cell.y)) {
    const Color mark = board_sprites::contrastInk(shownBy(*c));
    w->setColor(mark);
    c->setMark(mark, markPx_);
  }
  w->gameObject().setActive(true);
}

void BoardAids::syncMarkSize() {
  Board* m = host();
  auto* cam = m->cam.get();
  // Drawn again for a new zoom only once it settles: no re-rasterising during a pinch or a glide.
  if (markTex_ && cam && (m->zooming() || cam->orthographicSize != m->cameraSize)) return;
  const float onScreen = m->pixelSize / std::max(m->cameraSize, 1e-4f);
  const int px = board_sprites::markLevel(onScreen);
  if (markTex_ && px == markPx_) return;
  markPx_ = px;
  markTex_ = shared(board_sprites::cellMark(px), false);
  for (auto& ref : marks_)
    if (auto* w = ref.get()) w->setTexture(markTex_);
  for (std::size_t i = 0; i < markCells_.size() && i < marks_.size(); ++i)
    if (auto* w = marks_[i].get())
      if (PIXEL* c = m->pixels.at(markCells_[i].x, markCells_[i].y)) c->setMark(w->color(), px);
}

// ---- find

void BoardAids::relayout() {
  Board* m = host();
  if (auto* f = findBtn_.get(); f && m) f->transform.localPosition = {m->layout.find.x, m->layout.find.y, 0};
  if (m) syncMarkers();
}

void BoardAids::syncFindControl() {
  engine::GameObject* root = ui();
  if (!root) return;
  if (!findBtn_.get()) {
    engine::GameObject* o = engine().createObject("findBtn", root);
    if (Board* m = host()) o->transform.localPosition = {m->layout.find.x, m->layout.find.y, 0};
    auto* w = o->addComponent<engine::TextureWidget>();
    w->setTexture(shared(board_sprites::findIcon(static_cast<int>(kFindSize)), true));
    w->setSize(kFindSize, kFindSize);
    w->setDepth(1);
    o->addComponent<engine::Collider>();
    o->addComponent<engine::ButtonScale>();
    auto* click = o->addComponent<engine::ClickListener>();
    engine::ComponentRef<BoardAids> self(this);
    click->click = [self] {
      if (auto* a = self.get()) a->findNext();
    };
    findBtn_ = o;
    if (Board* m = host(); m && !m->layout.wide) fitFingers(o);  // as the screen's other controls
  }
  const std::int32_t colour = chosenColour();
  Board* m = host();
  const bool open = colour >= 0 && m->checkCnt[static_cast<std::size_t>(colour)] > 0;
  findBtn_->setActive(open && !m->complete());
}

bool BoardAids::findNext() {
  Board* m = host();
  if (!m || m->complete()) return false;
  syncMarks(false);
  const std::int32_t colour = chosenColour();
  if (colour < 0 || markCells_.empty()) return false;
  const std::int32_t count = m->checkCnt[static_cast<std::size_t>(colour)];
  if (colour != foundColour_ || count != foundCount_) {
    found_.clear();
    foundColour_ = colour;
    foundCount_ = count;
  }
  // Nearest to what the player looks at now: the board point under the board area's centre.
  engine::Vec2 board;
  if (auto* b = m->parent.get()) board = b->transform.localPosition.xy();
  const engine::Vec2 view = m->layout.viewCentre * m->cameraSize - board;
  auto pick = [&](bool skipFound) {
    Index best;
    float bestD = INFINITY;
    for (Index c : markCells_) {
      if (skipFound && std::find(found_.begin(), found_.end(), c) != found_.end()) continue;
      const engine::Vec2 at{(static_cast<float>(c.x) + 0.5f) * m->pixelSize, (static_cast<float>(c.y) + 0.5f) * m->pixelSize};
      const float d = (at - view).length();
      if (d < bestD) {
        bestD = d;
        best = c;
      }
    }
    return best;
  };
  Index next = pick(true);
  if (!next.isCell()) {
    // Every open cell was shown once: start over, from the nearest.
    found_.clear();
    next = pick(true);
  }
  if (!next.isCell()) return false;
  found_.push_back(next);
  m->glideTo(next);
  return true;
}

// ---- edge markers

void BoardAids::syncMarkers() {
  Board* m = host();
  engine::GameObject* root = ui();
  if (!m || !root) return;
  offscreen_.clear();
  const std::int32_t colour = chosenColour();
  const bool few = colour >= 0 && colour == markColour_ && !m->complete() &&
                   m->checkCnt[static_cast<std::size_t>(colour)] <= MARKER_LIMIT;
  engine::Vec2 board;
  if (auto* b = m->parent.get()) board = b->transform.localPosition.xy();
  auto* cam = m->cam.get();
  const float size = cam ? static_cast<float>(cam->orthographicSize) : m->cameraSize;
  const LevelLayout& area = m->layout;
  const engine::Vec2 kViewCentre = area.viewCentre;
  const float kMarkerLeft = area.markerMin.x, kMarkerRight = area.markerMax.x, kMarkerBottom = area.markerMin.y,
              kMarkerTop = area.markerMax.y;
  std::vector<std::pair<engine::Vec2, Index>> targets;
  if (few && size > 0) {
    for (Index c : markCells_) {
      // Where the cell's centre is on screen now, as drawn (a glide or a pinch included).
      const engine::Vec2 local{(static_cast<float>(c.x) + 0.5f) * m->pixelSize, (static_cast<float>(c.y) + 0.5f) * m->pixelSize};
      const engine::Vec2 s = (local + board) * (1.f / size);
      if (s.x >= area.areaMin.x && s.x <= area.areaMax.x && s.y >= area.areaMin.y && s.y <= area.areaMax.y) continue;
      targets.emplace_back(s, c);
      offscreen_.push_back(c);
    }
  }
  while (markers_.size() < targets.size()) {
    engine::GameObject* o = engine().createObject("edgeMarker", root);
    auto* w = o->addComponent<engine::TextureWidget>();
    w->setTexture(shared(board_sprites::edgeArrow(static_cast<int>(kMarkerSize)), true));
    w->setSize(kMarkerSize, kMarkerSize);
    w->setDepth(0);  // under the side buttons it may meet at the edge
    o->addComponent<engine::Collider>();
    o->addComponent<engine::ClickListener>();
    markers_.push_back(o);
  }
  const float sx = root->transform.localScale.x != 0 ? root->transform.localScale.x : 1.f;
  const float sy = root->transform.localScale.y != 0 ? root->transform.localScale.y : 1.f;
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    engine::GameObject* o = markers_[i].get();
    if (!o) continue;
    if (i >= targets.size()) {
      o->setActive(false);
      continue;
    }
    const engine::Vec2 d = targets[i].first - kViewCentre;
    // From the view's centre towards the cell, to where that line leaves the markers' rectangle.
    float t = INFINITY;
    if (d.x > 0) t = std::min(t, (kMarkerRight - kViewCentre.x) / d.x);
    if (d.x < 0) t = std::min(t, (kMarkerLeft - kViewCentre.x) / d.x);
    if (d.y > 0) t = std::min(t, (kMarkerTop - kViewCentre.y) / d.y);
    if (d.y < 0) t = std::min(t, (kMarkerBottom - kViewCentre.y) / d.y);
    if (!std::isfinite(t)) t = 0;
    engine::Vec2 p = kViewCentre + d * t;
    // Cells off in nearly the same direction would stack their markers: slide along the edge.
    const bool sideEdge = p.x >= kMarkerRight - 0.5f || p.x <= kMarkerLeft + 0.5f;
    for (std::size_t j = 0; j < i; ++j) {
      const engine::GameObject* before = markers_[j].get();
      if (!before) continue;
      const engine::Vec2 q{before->transform.localPosition.x * sx, before->transform.localPosition.y * sy};
      if ((p - q).length() >= kMarkerSize) continue;
      if (sideEdge) p = {p.x, std::clamp(q.y + (p.y >= q.y ? kMarkerSize : -kMarkerSize), kMarkerBottom, kMarkerTop)};
      else p = {std::clamp(q.x + (p.x >= q.x ? kMarkerSize : -kMarkerSize), kMarkerLeft, kMarkerRight), p.y};
    }
    o->transform.localPosition = {p.x / sx, p.y / sy, 0};
    o->transform.localRotation = std::atan2(d.y, d.x) * 180.f / std::numbers::pi_v<float>;
    if (auto* click = o->getComponent<engine::ClickListener>()) {
      const Index cell = targets[i].second;
      engine::ComponentRef<Board> lm(m);
      click->click = [lm, cell] {
        if (auto* mm = lm.get()) mm->glideTo(cell);
      };
    }
    o->setActive(true);
  }
}

// ---- rings

const engine::TextureWidget* BoardAids::ring(std::size_t k) const { return k < rings_.size() ? rings_[k].get() : nullptr; }

void BoardAids::syncRings() {
  Board* m = host();
  if (!m) return;
  const std::size_t n = m->colourButtons().size();
  bool fresh = n != ringButtons_.size();
  for (std::size_t k = 0; !fresh && k < n; ++k) fresh = m->colourButtons()[k].get() != ringButtons_[k].get();
  if (fresh) {
    // A new palette: a ring on each button, and each colour's number of cells.
    ringButtons_ = m->colourButtons();
    rings_.assign(n, {});
    ringDrawn_.assign(n, -1.f);
    ringQuantum_.assign(n, -1);
    ringTotals_.assign(n, 0);
    m->forEachCell([&](PIXEL& c, int, int) {
      const std::size_t k = static_cast<std::size_t>(c.num - 1);
      if (k < n) ++ringTotals_[k];
    });
    for (std::size_t k = 0; k < n; ++k) {
      engine::GameObject* b = m->colourButtons()[k].get();
      if (!b) continue;
      engine::GameObject* o = engine().createObject("ring", b);
      auto* w = o->addComponent<engine::TextureWidget>();
      w->setSize(kRingSize, kRingSize);
      w->setDepth(kRingDepth);
      if (k < Vars::pickColor.size()) w->setColor(board_sprites::contrastInk(Vars::pickColor[k]));
      rings_[k] = w;
    }
  }
  for (std::size_t k = 0; k < n && k < m->checkCnt.size(); ++k) {
    engine::TextureWidget* w = rings_[k].get();
    const std::int32_t total = ringTotals_[k];
    if (!w || total <= 0) continue;
    const float done = static_cast<float>(total - m->checkCnt[k]) / static_cast<float>(total);
    // A done colour has its tick: a full ring beside it would read as a second selection.
    const bool show = m->checkCnt[k] > 0;
    if (w->gameObject().activeSelf() != show) w->gameObject().setActive(show);
    if (done == ringDrawn_[k]) continue;
    ringDrawn_[k] = done;
    // Drawn again only when the arc's end moves by a step the eye can see (a pixel at the rim).
    const int quantum = static_cast<int>(std::lround(done * kRingSteps));
    if (w->texture() && quantum == ringQuantum_[k]) continue;
    ringQuantum_[k] = quantum;
    w->setTexture(shared(board_sprites::progressRing(static_cast<int>(kRingSize), static_cast<float>(quantum) / kRingSteps), true));
  }
}

}  // namespace game
