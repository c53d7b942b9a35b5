/*
 * Finds or makes one caption under a panel and refills it on each call from the stored statistics,
 * with its lead words in the current language.
 */
#include "game/services/paint_time_line.h"

#include <string>

#include "engine/io/player_data.h"
#include "engine/ui/widget.h"
#include "game/services/localised.h"
#include "game/services/theme.h"
#include "game/services/ui_build.h"
#include "game/state/play_stats.h"

namespace game {

namespace {
// In the words the bundled CJK font covers.
const Localised kPaintTime{"Time painted ", "칠한 시간 ", "ぬった時間 "};
}  // namespace

void showPaintTime(engine::GameObject& panel, engine::Vec2 at, std::int32_t picture) {
  engine::GameObject* o = panel.findChild("paintTimeTxt");
  // `at` counts only when the label is made; a later call with another position does not move it.
  if (!o) {
    engine::Label* l = ui::label("paintTimeTxt", &panel, "", {at.x, at.y, 0}, 28, Theme::colours().softInk, 2);
    l->setSize(500, 40);
    o = &l->gameObject();
  }
  const std::int32_t s = PlayStats(engine::prefs()).pictureSeconds(picture);
  if (auto* l = o->getComponent<engine::Label>()) l->setText(std::string(localised(kPaintTime)) + PlayStats::clock(s));
  // Zero seconds hides the line but keeps its object for later calls.
  o->setActive(s > 0);
}

}  // namespace game
