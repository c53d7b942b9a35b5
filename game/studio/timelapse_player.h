#pragma once
// studio/ holds what makes pictures of the player's own images and shares finished ones, in the
// game and on the command line: import, export, the time-lapse and the two commands.
//
// Plays a painting's time-lapse into a texture shown by a TextureWidget: every cell starts light
// grey (holes stay clear) and takes its colour in the order given, all within a few seconds
// whatever the picture's size. Dies with its object.
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/gfx/texture.h"
#include "game/state/picture.h"

namespace game::studio {

class TimelapsePlayer : public engine::Behaviour {
 public:
  static constexpr float kSeconds = 3.0f;
  static constexpr engine::Color kUnpainted{238 / 255.f, 238 / 255.f, 238 / 255.f, 1};  // exact in 8 bits

  // `target` is resized to the picture and redrawn from the start.
  void play(std::shared_ptr<engine::Texture> target, const engine::Texture& picture, std::vector<Index> order,
            float seconds = kSeconds);
  bool playing() const { return shown_ < order_.size(); }
  // Shows the finished picture at once.
  void finish();
  void update() override;

 private:
  void showUpTo(std::size_t count);
  std::shared_ptr<engine::Texture> target_;
  engine::Texture picture_;
  std::vector<Index> order_;
  std::size_t shown_ = 0;
  float seconds_ = kSeconds;
  float elapsed_ = 0;
};

}  // namespace game::studio
