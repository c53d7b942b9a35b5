#include "game/services/confirm_panel.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/services/audio_manager.h"
#include "game/services/theme.h"
#include "game/services/ui_build.h"

namespace game {

namespace {

constexpr const char* kName = "restartQuestion";
constexpr int kAbove = 10;  // panel depths over the panel it guards

engine::ComponentRef<ConfirmPanel>& current() {
  static engine::ComponentRef<ConfirmPanel> open;
  return open;
}

}  // namespace

const Localised ConfirmPanel::kRestartQuestion{"Start this picture again?\nYour painting will be lost.",
                                               "이 그림을 처음부터 다시 시작할까요?\n칠한 내용이 사라져요.",
                                               "この絵をはじめからやり直しますか？\nぬった絵は消えます。"};

ConfirmPanel& ConfirmPanel::restartQuestion(engine::GameObject& over) {
  engine::GameObject* parent = over.transform.parent();
  if (engine::GameObject* o = parent ? parent->findChild(kName) : nullptr)
    if (auto* q = o->getComponent<ConfirmPanel>()) return *q;
  const auto* p = over.getComponent<engine::Panel>();
  engine::GameObject* o = ui::node(kName, parent);
  auto* q = o->addComponent<ConfirmPanel>();
  q->build(kRestartQuestion, (p ? static_cast<int>(p->depth) : 0) + kAbove);
  o->setActive(false);
  return *q;
}

ConfirmPanel* ConfirmPanel::shown() {
  ConfirmPanel* q = current().get();
  return q && q->isOpen() ? q : nullptr;
}

void ConfirmPanel::build(const Localised& text, int depth) {
  text_ = &text;
  engine::GameObject* o = &gameObject();
  ui::panel(*o, depth, true);  // the dim backdrop keeps touches and the focus to the question
  // Built after the scene took its look: the card and the ink follow the theme here.
  Theme::tintSurface(*ui::sliced("card", o, "panel_bg", {}, {600, 360}, 0));
  engine::Label* l = ui::label("question", o, "", {0, 55, 0}, 36, Theme::colours().ink, 1);
  l->setSize(560, 2 * (36 + 14));
  l->setBold(true);
  label_ = l;
  engine::ComponentRef<ConfirmPanel> self(this);
  auto answer = [&](const char* name, const char* sprite, float x, bool isYes) {
    engine::Sprite* s = ui::sprite(name, o, sprite, {x, -90, 0}, {}, 1);
    engine::GameObject* b = &s->gameObject();
    b->addComponent<engine::Collider>();
    b->addComponent<engine::ButtonScale>();
    b->addComponent<engine::ClickListener>()->click = [self, isYes] {
      if (auto* q = self.get()) isYes ? q->yes() : q->no();
    };
    return s;
  };
  yesImg_ = answer("yesBtn", "yes_en", -135, true);
  noImg_ = answer("noBtn", "no_en", 135, false);
  yes_ = &yesImg_->gameObject();
  no_ = &noImg_->gameObject();
  no_->addComponent<engine::FocusFirst>();  // the safe answer
}

std::string ConfirmPanel::question() const { return label_.get() ? label_->text() : ""; }

void ConfirmPanel::ask(std::function<void()> onYes) {
  onYes_ = std::move(onYes);
  // The captions follow the language chosen since the screen was built.
  if (auto* l = label_.get()) l->setText(text_ ? localised(*text_) : "");
  for (auto [img, prefix] : {std::pair{yesImg_.get(), "yes_"}, std::pair{noImg_.get(), "no_"}})
    if (img) {
      img->setSpriteName(prefix + Vars::countryCode);
      img->makePixelPerfect();
    }
  playSound("snd_btn");
  gameObject().setActive(true);
  current() = this;
}

void ConfirmPanel::yes() {
  if (!isOpen()) return;
  playSound("snd_btn");
  gameObject().setActive(false);
  engine::log("confirm: yes");
  if (auto f = std::exchange(onYes_, nullptr)) f();
}

void ConfirmPanel::no() {
  if (!isOpen()) return;
  playSound("snd_btn");
  gameObject().setActive(false);
  onYes_ = nullptr;
}

}  // namespace game
