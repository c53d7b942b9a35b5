// The palette part of the game screen (palette_bar.h): ten colour buttons per page in two rows of
// five, page dots, the swipe; on a wide screen every colour at once in a column (level_layout.h).
#include <charconv>
#include <string>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/ui/interaction.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/board/board_aids.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"

namespace game {

namespace {

constexpr Color kDotOn{1, 0.5f, 0, 1};


}  // namespace

// Rebuilds the buttons and dots from Vars::pickColor. The old children are detached and destroyed
// first, and both lists are emptied, so palletBtns[i] again stands for colour i.
void PaletteBar::makePallet() {
  auto& e = engine::Engine::current();
  for (engine::GameObject* holder : {lm_.pallet.get(), lm_.palletPage.get()}) {
    if (!holder) continue;
    auto children = holder->transform.children();
    for (auto* c : children) {
      c->transform.setParent(nullptr);  // out of the strip at once: the new buttons are its only children
      e.destroy(c);
    }
  }
  palletBtns.clear();
  palletPoints.clear();

  // The click handlers hold references and look them up on each click, so a click after the
  // manager is gone does nothing.
  engine::ComponentRef<LevelManager> self(&lm_);
  const int count = static_cast<int>(Vars::pickColor.size());
  for (int i = 0; i < count; ++i) {
    engine::GameObject* b = engine::Resources::instantiate(lm_.colorObj, lm_.pallet.get());
    if (!b) break;
    const engine::Vec2 at = lm_.layout.slot(i);
    b->transform.localPosition = {at.x, at.y, 0};
    engine::ObjectRef bref(b);
    if (auto* click = b->getComponent<engine::ClickListener>())
      click->click = [self, bref] {
        if (auto* m = self.get()) m->colorBtnClick(bref.get());
      };
    if (auto* s = b->getComponent<engine::Sprite>()) s->setColor(Vars::pickColor[static_cast<std::size_t>(i)]);
    if (auto* l = b->findChild("Label"))
      if (auto* label = l->getComponent<engine::Label>()) label->setText(std::to_string(i + 1));
    showChild(b, "clear", false);
    // colorBtnClick reads the colour index back from this name, after the four characters of
    // "btn_". It counts from 0 while the label counts from 1: "btn_0" shows 1.
    b->name = "btn_" + std::to_string(i);
    palletBtns.push_back(b);
  }

  // Rounds up to full tens: 10 colours give 1 page, 11 give 2. An unpaged layout gets no dots.
  const int n = lm_.layout.paged ? (count - 1) / 10 + 1 : 0;
  for (int k = 0; k < n; ++k) {
    engine::GameObject* d = engine::Resources::instantiate(lm_.pagePoint, lm_.palletPage.get());
    if (!d) break;
    // Dots stand 40 apart, centred on the holder: three of them sit at -40, 0 and 40.
    d->transform.localPosition = {-20.f * static_cast<float>(n - 1) + 40.f * static_cast<float>(k), 0, 0};
    palletPoints.push_back(d);
  }
  // One page needs no dots.
  if (auto* page = lm_.palletPage.get()) page->setActive(n >= 2);
}

// Makes the button's colour the selected one and brings highlight, cells, mistake counter and
// spray button in line with it. Both a click and stepPalette come through here.
void PaletteBar::colorBtnClick(engine::GameObject* obj) {
  if (lm_.penActive() || !obj) return;
  lm_.input.curPixel = {-1, -1};
  playSound("snd_select");
  // Stays -1 when the name is too short or has no number at that place, which the range check
  // below then turns away before n is used as an index.
  int n = -1;
  const std::string& name = obj->name;
  if (name.size() > 4) {
    auto [end, ec] = std::from_chars(name.data() + 4, name.data() + name.size(), n);
    if (ec != std::errc()) n = -1;
  }
  if (n < 0 || n >= static_cast<int>(Vars::pickColor.size())) {
    engine::log("colorBtnClick: no palette colour for " + name);
    return;
  }
  lm_.selectColor = n;
  // Clears every highlight, the reset button's too, before the new one is set, so one at most is
  // lit.
  for (auto& b : palletBtns) showChild(b.get(), "select", false);
  showChild(lm_.resetPixelBtn.get(), "select", false);
  showChild(obj, "select", true);

  // Every open cell shows its own look (its number, or its wrong paint); the chosen colour's
  // open cells get the board's marks over that, so a wrong paint stays visible under its mark.
  const Color& pick = Vars::pickColor[static_cast<std::size_t>(lm_.selectColor)];
  lm_.forEachCell([&](PIXEL& c, int, int) { c.setActive(false); });
  BoardAids::of(lm_).sync(true);

  if (auto* t = lm_.mistakeTxt.get()) {
    t->gameObject().setActive(true);
    if (auto* swatch = t->gameObject().findChild("img"))
      if (auto* s = swatch->getComponent<engine::Sprite>()) s->setColor(pick);
    t->setText(std::to_string(lm_.checkCnt[static_cast<std::size_t>(lm_.selectColor)]));
  }
  if (auto* s = lm_.sprayBtn.get()) s->setActive(true);
}

void PaletteBar::setColorPoint() {
  for (std::size_t k = 0; k < palletPoints.size(); ++k)
    if (auto* d = palletPoints[k].get())
      if (auto* s = d->getComponent<engine::Sprite>())
        s->setColor(static_cast<int>(k) == pageNum ? kDotOn : Color::white());
}

// Moves the strip with the finger, measured from where the drag began. Pages are 720 wide: on page
// 1 a drag of -50 puts the strip at strip.x - 770. The distance is kept in moveDis for
// colorMoveEnd.
void PaletteBar::colorMove(engine::Vec2 f) {
  moveDis = f.x - startColorDrag.x;
  if (!lm_.layout.paged) return;
  if (auto* p = lm_.pallet.get())
    p->transform.localPosition = {lm_.layout.strip.x + moveDis - 720.f * static_cast<float>(pageNum), lm_.layout.strip.y, 0};
}

// Settles the strip on a page. A drag must pass 100 to turn one page; at 100 or less it glides
// back to the current one. The page is clamped to the dots there are, and to 0 when there are
// none.
void PaletteBar::colorMoveEnd() {
  const int pages = static_cast<int>(palletPoints.size());
  if (moveDis > 100) {
    pageNum = std::max(0, pageNum - 1);
  } else if (moveDis < -100) {
    pageNum = std::min(std::max(0, pages - 1), pageNum + 1);
  }
  if (auto* p = lm_.pallet.get())
    engine::TweenPosition::begin(*p, 0.3f, {lm_.layout.strip.x - 720.f * static_cast<float>(pageNum), lm_.layout.strip.y, 0});
  setColorPoint();
}

// Selects the next colour in the direction of step that has a usable button and a count above 0 in
// checkCnt, wrapping at both ends. If no colour qualifies, the selection stays.
void PaletteBar::stepPalette(int step) {
  const int n = static_cast<int>(palletBtns.size());
  if (n == 0 || lm_.penActive()) return;
  // With no colour selected the search starts just outside the list, so a step of 1 tries index 0
  // first and a step of -1 tries n - 1.
  int at = lm_.selectColor >= 0 && lm_.selectColor < n ? lm_.selectColor : (step > 0 ? -1 : n);
  for (int tried = 0; tried < n; ++tried) {
    // The added n keeps the remainder from going negative: with 12 colours, stepping -1 from 0
    // gives -1, then 11.
    at = ((at + step) % n + n) % n;
    if (!usable(palletBtns[static_cast<std::size_t>(at)]) || lm_.checkCnt[static_cast<std::size_t>(at)] <= 0) continue;
    colorBtnClick(palletBtns[static_cast<std::size_t>(at)].get());
    if (lm_.layout.paged && at / 10 != pageNum) {
      pageNum = at / 10;
      // colorMoveEnd leaves moveDis as it was, so a past swipe of 150 would turn the page back by
      // one here.
      moveDis = 0;
      colorMoveEnd();  // glides the strip to the page and lights its dot
    }
    return;
  }
}

}  // namespace game
