#include "game/reward/rb_toast.h"

#include <array>
#include <string>
#include <vector>

#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/services/localised.h"

namespace game {
namespace {

constexpr float kRowGap = 10;

// The daily limit is the player's, the other the whole game's.
constexpr Localised kGetPoint{"Reward points earned!", "리워드 포인트를 받았어요!", "リワードポイントをゲット！"};
constexpr Localised kUserPassed{"You reached today's limit", "오늘의 적립 한도에 도달했어요", "今日の上限に達しました"};
constexpr Localised kGamePassed{"This game's limit is reached", "이 게임의 적립 한도에 도달했어요",
                                "このゲームの上限に達しました"};
constexpr Localised kUserReached{"Today's points limit is reached:\nno points this time",
                                 "오늘의 적립 한도에 도달해서\n이번에는 포인트가 없어요",
                                 "今日の上限に達したため、\n今回はポイントがありません"};
constexpr Localised kGameReached{"This game's points limit is reached:\nno points this time",
                                 "이 게임의 적립 한도에 도달해서\n이번에는 포인트가 없어요",
                                 "このゲームの上限に達したため、\n今回はポイントがありません"};

void show(const engine::ComponentRef<engine::Label>& label, bool on) {
  if (auto* l = label.get()) l->gameObject().setActive(on);
}
void caption(const engine::ComponentRef<engine::Label>& label, const Localised& text) {
  if (auto* l = label.get()) l->setText(localised(text));
}

}  // namespace

std::string RBToast::pointsText(std::int32_t point, const std::string& country) {
  const std::string n = std::to_string(point);
  if (country == "kr") return n + "포인트";
  if (country == "jp") return n + "ポイント";
  return n + (point == 1 ? " point" : " points");
}

void RBToast::setCaptions() {
  caption(getPointLabel, kGetPoint);
  caption(noramUserOverLabel, kUserPassed);
  caption(noramGameOverLabel, kGamePassed);
  caption(userOverLabel, kUserReached);
  caption(gameOverLabel, kGameReached);
}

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
  setCaptions();
  if (over >= 0 && over <= 2)
    if (auto* l = pointLabel.get()) l->setText(pointsText(point, Vars::countryCode));
  if (over >= 0 && over <= 4) {
    const auto& row = kShown[static_cast<std::size_t>(over)];
    show(pointLabel, row[0]);
    show(getPointLabel, row[1]);
    show(noramUserOverLabel, row[2]);
    show(noramGameOverLabel, row[3]);
    show(userOverLabel, row[4]);
    show(gameOverLabel, row[5]);
    stackShownLabels();
  }
  // A new result restarts the fade rather than racing the one under way.
  stopRoutine(std::string("fade"));
  startRoutine(fade(), "fade");
}

// One, two or three labels share the card: centred on the notice as a block, top to bottom.
void RBToast::stackShownLabels() {
  std::vector<engine::Label*> rows;
  for (auto* r : {&pointLabel, &getPointLabel, &noramUserOverLabel, &noramGameOverLabel, &userOverLabel, &gameOverLabel})
    if (auto* l = r->get(); l && l->gameObject().activeSelf()) rows.push_back(l);
  float total = 0;
  for (auto* l : rows) total += l->height();
  if (!rows.empty()) total += kRowGap * static_cast<float>(rows.size() - 1);
  float top = total / 2;
  for (auto* l : rows) {
    engine::Vec3 at = l->transform().localPosition;
    at.y = top - l->height() / 2;
    l->transform().localPosition = at;
    top -= l->height() + kRowGap;
  }
}

// Shown for two fade steps as ever, but opaque for most of it: a notice that is only ever half
// there lets the picture show through its words. In and out take a third of a step each.
engine::Routine RBToast::fade() {
  const float d = m_fDuration, edge = d / 3;
  engine::TweenAlpha::begin(gameObject(), edge, 1);
  co_await engine::seconds(2 * d - edge);
  engine::TweenAlpha::begin(gameObject(), edge, 0);
  co_await engine::seconds(edge);
}

}  // namespace game
