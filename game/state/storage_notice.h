#pragma once
// The strip at the top of the screen that tells the player progress is not being saved, and why
// ("the disk is full", "the data folder is read-only", ...). Vars::init makes it at the first
// start-up of a run; it lives across scenes, takes no touches, and on the engine clock every
// kCheckSeconds asks the key-value store and the data folder whether writes are kept, having
// them retry while they are not (so saving resumes by itself once the disk has room again).
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"

namespace engine {
class Label;
}

namespace game {

class StorageNotice : public engine::Behaviour {
 public:
  static constexpr double kCheckSeconds = 1;
  static constexpr const char* kObjectName = "StorageNotice";

  // Makes the notice for the current engine, or finds the one made before, and checks at once.
  static StorageNotice* install();

  StorageNotice() { handles("check", &StorageNotice::check); }
  // Asks again and shows or hides the strip.
  void check();
  // What the strip says ("" while hidden): the heading, the reason and what follows, one a line.
  std::string shownText() const;

 private:
  engine::ComponentRef<engine::Label> heading_, reason_, hint_;
  engine::GameObject* strip_ = nullptr;
};

}  // namespace game
