#include "game/reward/rb_toast.h"

#include <array>
#include <string>

#include "engine/ui/tween.h"
#include "engine/ui/widget.h"

namespace game {
namespace {
void show(const engine::ComponentRef<engine::Label>& label, bool on) {
  if (auto* l = label.get()) l->gameObject().setActive(on);
}
}  // namespace

void RBToast::StartRBTost(std::int32_t point, std::int32_t over) {
  // Which of pointLabel, getPointLabel, noramUserOverLabel, noramGameOverLabel, userOverLabel,
  // gameOverLabel are shown for each `over`.
  static constexpr std::array<std::array<bool, 6>, 5> kShown{{
      {true, true, false, false, false, false},
      {true, true, false, true, false, false},
      {true, true, true, false, false, false},
      {false, false, false, false, false, true},
      {false, false, false, false, true, false},
  }};
  if (over >= 0 && over <= 2)
    if (auto* l = pointLabel.get()) l->setText(std::to_string(point) + "포인트");
  if (over >= 0 && over <= 4) {
    const auto& row = kShown[static_cast<std::size_t>(over)];
    show(pointLabel, row[0]);
    show(getPointLabel, row[1]);
    show(noramUserOverLabel, row[2]);
    show(noramGameOverLabel, row[3]);
    show(userOverLabel, row[4]);
    show(gameOverLabel, row[5]);
  }
  // A new result restarts the fade rather than racing the one under way.
  stopRoutine(std::string("fade"));
  startRoutine(fade(), "fade");
}

engine::Routine RBToast::fade() {
  const float d = m_fDuration;
  engine::TweenAlpha::begin(gameObject(), d, 1);
  co_await engine::seconds(d);
  engine::TweenAlpha::begin(gameObject(), d, 0);
  co_await engine::seconds(d);
}

}  // namespace game
