#pragma once
// The strip near the top of the screen that tells the player progress is not being saved, and
// why ("the disk is full", "the data folder is read-only", ...). Vars::init makes it at the first
// start-up of a run; it lives across scenes and takes no touches. It looks again whenever the
// store or the data folder starts or stops refusing writes, and while it shows, every
// kCheckSeconds on the engine clock it has them retry (so saving resumes by itself once the
// disk has room again). With nothing wrong it sets no timer, so an idle game stays asleep.
#include <cstdint>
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
  void update() override;
  // What the strip says ("" while hidden): the heading, the reason and what follows, one a line.
  std::string shownText() const;

 private:
  engine::ComponentRef<engine::Label> heading_, reason_, hint_;
  engine::GameObject* strip_ = nullptr;
  std::uint64_t seenEpoch_ = 0;
};

}  // namespace game
