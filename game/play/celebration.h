#pragma once
// A short burst of confetti in the picture's own colours over a finished board, with a sweep of
// light across it. Lives on its own object under a UI camera's root and destroys that object when
// the last piece has fallen (kSeconds).
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/gfx/texture.h"

namespace engine {
class Sprite;
class TextureWidget;
}  // namespace engine

namespace game {

class Celebration : public engine::Behaviour {
 public:
  static constexpr float kSeconds = 1.8f;
  static constexpr int kPieces = 90;

  // Starts under `parent` (a UI camera's root): confetti falls over the area `size` (units, centred
  // on the parent's origin), light sweeps across `board` (a rectangle in the same space). `seed`
  // makes the pieces' paths repeatable.
  static Celebration* play(engine::GameObject* parent, const std::vector<engine::Color>& colours, engine::Vec2 size,
                           engine::Vec2 boardMin, engine::Vec2 boardMax, unsigned seed, int depth);

  void update() override;
  float elapsed() const { return elapsed_; }

 private:
  struct Piece {
    engine::GameObject* obj;
    engine::Vec2 velocity;
    float spin;
  };
  std::vector<Piece> pieces_;
  engine::GameObject* sweep_ = nullptr;
  engine::Vec2 boardMin_, boardMax_;
  float elapsed_ = 0;
};

}  // namespace game
