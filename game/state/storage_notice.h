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

class StorageNoticeSpan;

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
  // How far down from the screen's top edge the strip reaches while it shows (the room a banner
  // above it keeps included), else 0: screens keep their top controls below it.
  // Full width, it pushes screens' top controls down (BannerRoom); while a screen offers it a
  // span of its top bar, it lies there instead and pushes nothing.
  static float reachFromTop();
  static void useSpan(StorageNoticeSpan* span);
  static const StorageNoticeSpan* span();
  // What the strip says ("" while hidden): the heading, the reason and what follows, one a line.
  std::string shownText() const;

 private:
  engine::ComponentRef<engine::Label> heading_, reason_, hint_;
  engine::GameObject* strip_ = nullptr;
  static inline engine::ComponentRef<StorageNotice> current_;  // of the run currentRun_
  static inline std::uint64_t currentRun_ = 0;
  static inline engine::ComponentRef<StorageNoticeSpan> span_;  // of the run spanRun_
  static inline std::uint64_t spanRun_ = 0;
  void fitSpan();
  std::uint64_t seenEpoch_ = 0;
};

// A screen's place for the notice: the stretch of its top bar between its controls (UI units,
// x), where the strip lies while this component is enabled. It dies with its screen.
class StorageNoticeSpan : public engine::Behaviour {
 public:
  float left = -360, right = 360;
  void place(float l, float r);
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

}  // namespace game
