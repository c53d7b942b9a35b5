#pragma once
// A question that guards a step the player cannot take back: a dim backdrop that keeps the focus
// to it, a card with the question in the player's language, Yes and No, with No focused first.
// One is open at a time; the screen's back-key handler answers No through shown() (the title
// and the game screen do), so Escape and the phone's back key never say Yes.
//
// The game screen's restart (pause panel and clear panel) and the title's restart of a picture in
// progress ask restartQuestion before the painting is deleted.
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/ui/widget.h"
#include "game/services/localised.h"

namespace game {

class ConfirmPanel : public engine::Behaviour {
 public:
  // "Start this picture again? Your painting will be lost."
  static const Localised kRestartQuestion;

  // The restart question of the screen that `over` (an open panel) belongs to, built hidden beside
  // it on its parent the first time and drawn above it.
  static ConfirmPanel& restartQuestion(engine::GameObject& over);
  // The question that is open now, or nullptr.
  static ConfirmPanel* shown();

  // Opens the question: Yes closes it and runs `onYes`; No closes it and does nothing else.
  void ask(std::function<void()> onYes);
  void yes();
  void no();
  bool isOpen() const { return gameObject().activeSelf(); }
  // The question as shown (in the language of the moment it opened).
  std::string question() const;
  engine::GameObject* yesButton() const { return yes_.get(); }
  engine::GameObject* noButton() const { return no_.get(); }

 private:
  void build(const Localised& text, int depth);
  const Localised* text_ = nullptr;
  std::function<void()> onYes_;
  engine::ComponentRef<engine::Label> label_;
  engine::ComponentRef<engine::Sprite> yesImg_, noImg_;
  engine::ObjectRef yes_, no_;
};

}  // namespace game
