#include "game/title/stats_panel.h"

#include <memory>

#include "engine/io/kv_store.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/services/audio_manager.h"
#include "game/services/localised.h"
#include "game/services/theme.h"
#include "game/state/play_stats.h"
#include "game/title/ui_build.h"

namespace game {

namespace {

constexpr int kDepth = 9;  // over the list, the tabs and the bars
constexpr float kRowTop = 140, kRowStep = 62;

// In the words the bundled CJK font covers.
const Localised kHeading{"Your painting", "나의 기록", "きろく"};
const Localised kRows[] = {
    {"Small pictures finished", "작은 그림 완성", "小さい絵 完成"},
    {"Medium pictures finished", "중간 그림 완성", "ふつうの絵 完成"},
    {"Large pictures finished", "큰 그림 완성", "大きい絵 完成"},
    {"Cells painted", "칠한 칸", "ぬったマス"},
    {"Time painted", "칠한 시간", "ぬった時間"},
    {"Longest run of days", "가장 긴 연속 기록", "いちばん長く続けた日数"},
};
const Localised kDays{" days", "일", "日"};

// Three rising bars, white: the control's icon.
std::shared_ptr<engine::Texture> barsIcon() {
  constexpr int n = 64;
  auto t = std::make_shared<engine::Texture>(n, n);
  const int tops[3] = {30, 44, 56};
  for (int b = 0; b < 3; ++b)
    for (int x = 8 + b * 18; x < 8 + b * 18 + 12; ++x)
      for (int y = 8; y < tops[b]; ++y) t->setPixel(x, y, {1, 1, 1, 1});
  return t;
}

std::string grouped(std::int64_t v) {
  std::string s = std::to_string(v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

engine::ComponentRef<StatsPanel>& current() {
  static engine::ComponentRef<StatsPanel> panel;
  return panel;
}

}  // namespace

StatsPanel* StatsPanel::install(engine::GameObject& root, engine::GameObject& bar) {
  engine::GameObject* o = ui::node("statsPanel", &root);
  auto* p = o->addComponent<StatsPanel>();
  p->build();
  o->setActive(false);
  // The control: a round button between the gold and the advert.
  auto* back = ui::sprite("statsBtn", &bar, "button_round", {40, 0, 0}, {60, 60}, 1);
  back->setColor({0.36f, 0.55f, 0.94f, 1});
  engine::ComponentRef<StatsPanel> self(p);
  back->gameObject().addComponent<engine::Collider>();
  back->gameObject().addComponent<engine::ButtonScale>();
  back->gameObject().addComponent<engine::ClickListener>()->click = [self] {
    if (auto* s = self.get()) s->open();
  };
  auto* icon = ui::texture("icon", &back->gameObject(), {}, 2);
  icon->setTexture(barsIcon());
  icon->setSize(36, 36);
  p->control_ = &back->gameObject();
  current() = p;
  return p;
}

StatsPanel* StatsPanel::shown() {
  StatsPanel* p = current().get();
  return p && p->isOpen() ? p : nullptr;
}

void StatsPanel::build() {
  engine::GameObject* o = &gameObject();
  ui::panel(*o, kDepth, true);
  Theme::tintSurface(*ui::sliced("card", o, "panel_bg", {0, 35, 0}, {620, 550}, 0));
  const ThemeColours& c = Theme::colours();
  heading_ = ui::label("heading", o, "", {0, 245, 0}, 44, c.ink, 1);
  heading_->setBold(true);
  heading_->setSize(480, 60);
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const float y = kRowTop - kRowStep * static_cast<float>(i);
    engine::Label* name = ui::label("row" + std::to_string(i), o, "", {-270, y, 0}, 30, c.ink, 1);
    name->setPivot(engine::pivot::Left);
    name->setAlign(engine::Label::Align::Left);
    name->setSize(380, 44);
    engine::Label* value = ui::label("value" + std::to_string(i), o, "", {270, y, 0}, 30, c.ink, 1);
    value->setPivot(engine::pivot::Right);
    value->setAlign(engine::Label::Align::Right);
    value->setSize(160, 44);
    value->setBold(true);
    rows_.emplace_back(name, value);
  }
  engine::Sprite* x = ui::sprite("close", o, "icon_close", {265, 265, 0}, {}, 1);
  x->gameObject().addComponent<engine::Collider>();
  x->gameObject().addComponent<engine::ButtonScale>();
  x->gameObject().addComponent<engine::FocusFirst>();
  engine::ComponentRef<StatsPanel> self(this);
  x->gameObject().addComponent<engine::ClickListener>()->click = [self] {
    if (auto* s = self.get()) s->close();
  };
  close_ = &x->gameObject();
}

void StatsPanel::open() {
  playSound("snd_btn");
  const PlayTotals t = PlayStats(engine::Engine::current().prefs()).totals();
  const std::string values[] = {std::to_string(t.finished[0]) + " / " + std::to_string(t.pictures[0]),
                                std::to_string(t.finished[1]) + " / " + std::to_string(t.pictures[1]),
                                std::to_string(t.finished[2]) + " / " + std::to_string(t.pictures[2]),
                                grouped(t.cells),
                                PlayStats::clock(t.seconds),
                                std::to_string(t.bestStreak) + localised(kDays)};
  if (auto* h = heading_.get()) h->setText(localised(kHeading));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (auto* n = rows_[i].first.get()) n->setText(localised(kRows[i]));
    if (auto* v = rows_[i].second.get()) v->setText(values[i]);
  }
  gameObject().setActive(true);
}

void StatsPanel::close() {
  if (!isOpen()) return;
  playSound("snd_btn");
  gameObject().setActive(false);
}

std::vector<std::pair<std::string, std::string>> StatsPanel::rows() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [n, v] : rows_) out.emplace_back(n.get() ? n->text() : "", v.get() ? v->text() : "");
  return out;
}

}  // namespace game
