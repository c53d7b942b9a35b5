// The title laid out for the window's shape: as many picture columns as fit, the list's clip, the
// bars and the corner controls across the whole width; the panels stay centred at their size.
#include <algorithm>
#include <cmath>

#include "engine/core/input.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widget.h"
#include "game/services/screen_shape.h"
#include "game/title/search_field.h"
#include "game/title/stage_manager.h"

namespace game {

namespace {

void put(engine::GameObject* o, float x, float y) {
  if (o) o->transform.localPosition = {x, y, o->transform.localPosition.z};
}

template <class T>
void put(const engine::ComponentRef<T>& c, float x, float y) {
  if (auto* w = c.get()) put(&w->gameObject(), x, y);
}

void widen(engine::GameObject* o, float width) {
  if (!o) return;
  if (auto* s = o->getComponent<engine::Sprite>()) s->setSize(width, s->height());
}

}  // namespace

void StageManager::applyLayout(float width) {
  const int oldColumns = columns;
  layoutWidth = width;
  // Columns 300 apart with a margin of 40 at each side; two on a portrait screen.
  columns = isWide(width) ? std::max(2, static_cast<int>((width - 80) / (2 * kColumnX))) : 2;
  const float fill = std::max(720.0f, width);
  // A portrait screen narrower than 720 shows the tabs and corner controls smaller.
  const float s = std::min(1.0f, width / 720.0f);
  const float h = width / 2 / s;  // the right edge, in the top's units
  engine::ScrollView* sv = scroll.get();
  engine::GameObject* root = sv ? sv->gameObject().transform.parent() : nullptr;
  if (engine::GameObject* top = root ? root->findChild("Top") : nullptr) top->transform.localScale = {s, s, 1};
  for (auto* panel : {&continuePanel, &howtoPanel, &exitPanel, &rbPannel_on, &rbPannel_off})
    if (auto* p = panel->get()) p->transform.localScale = {s, s, 1};

  put(sndImg, 40 - h, 465);
  put(moreBtn, h - 45, 465);
  put(rbBtn_on, h - 120, 470);
  put(rbBtn_off, h - 120, 470);
  put(howtoBtn, 100 - h, 465);
  put(nightBtn.get(), 160 - h, 465);
  put(symbolsBtn.get(), 220 - h, 465);
  put(fullscreenBtn.get(), h - 195, 465);  // clear of the reward icon (h - 120) in Korea
  put(languageBtn.get(), 280 - h, 465);
  // The search field in the row's gap, from beside the language control to short of the
  // fullscreen one, at most its own width.
  if (auto* f = searchField.get()) {
    const float left = 280 - h + 40, right = h - 195 - 40;
    const float w = std::clamp(right - left, 100.0f, kSearchWidth);
    engine::GameObject& box = f->gameObject();
    if (auto* sp = box.getComponent<engine::Sprite>()) sp->setSize(w, kSearchHeight);
    if (engine::GameObject* l = box.findChild("Label"))
      if (auto* text = l->getComponent<engine::Label>()) {
        text->setSize(w - 44, 34);
        put(l, -14, 0);
      }
    put(box.findChild("clearBtn"), w / 2 - 20, 0);
    put(&box, left + w / 2, 465);
    // The category and state pills: after the field where the row has room, else beside the
    // logo, one each side.
    const float catX = left + kSearchWidth + 10 + kCategoryWidth / 2;
    if (right - left >= kSearchWidth + 10 + kCategoryWidth + 10 + kStateWidth) {
      put(categoryBtn.get(), catX, 465);
      put(stateBtn.get(), catX + kCategoryWidth / 2 + 10 + kStateWidth / 2, 465);
    } else {
      put(categoryBtn.get(), 16 + kCategoryWidth / 2 - h, 560);
      put(stateBtn.get(), h - 16 - kStateWidth / 2, 560);
    }
  }

  if (sv)
    if (auto* clip = sv->gameObject().getComponent<engine::Panel>()) {
      clip->clipMin = engine::Vec2{-fill / 2, clip->clipMin.y};
      clip->clipMax = engine::Vec2{fill / 2, clip->clipMax.y};
    }
  if (root) {
    if (engine::GameObject* back = root->findChild("Background")) {
      widen(back->findChild("band"), fill);
      widen(back->findChild("fill"), fill);
    }
    if (engine::GameObject* bar = root->findChild("Bottom")) {
      widen(bar->findChild("strip"), fill);
      const float edge = width / 2;
      put(bar->findChild("goldIcon"), 50 - edge, 0);
      put(bar->findChild("goldTxt"), 90 - edge, 0);
      put(bar->findChild("adBtn"), edge - 140, 0);
    }
  }

  coverScreen(width);

  if (columns == oldColumns || !listShown_) return;
  // The picture at the top of the view stays at the top, in its new row.
  engine::GameObject* content = btns.get();
  const float d = content ? content->transform.localPosition.y : 0;
  const float topRow = std::max(0.0f, d / kRowStep);
  const float first = std::floor(topRow) * static_cast<float>(oldColumns);
  keepScroll_ = (std::floor(first / static_cast<float>(columns)) + (topRow - std::floor(topRow))) * kRowStep;
  makeBtns();
  keepScroll_.reset();
}

}  // namespace game
