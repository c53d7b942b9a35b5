/*
 * Repaints a texture cell by cell in painting order: play() lays down the grey board, then
 * update() and finish() both go through showUpTo(), which only moves shown_ forward.
 */
#include "game/studio/timelapse_player.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace game::studio {

void TimelapsePlayer::play(std::shared_ptr<engine::Texture> target, const engine::Texture& picture,
                           std::vector<Index> order, float seconds) {
  target_ = std::move(target);
  picture_ = picture;
  order_ = std::move(order);
  // The floor keeps update() from dividing by zero.
  seconds_ = std::max(seconds, 0.1f);
  elapsed_ = 0;
  shown_ = 0;
  *target_ = engine::Texture(picture.width(), picture.height());
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.getPixel(x, y).a > 0) target_->setPixel(x, y, kUnpainted);
  target_->apply();
}

void TimelapsePlayer::finish() { showUpTo(order_.size()); }

void TimelapsePlayer::update() {
  if (!target_ || !playing()) return;
  elapsed_ += engine::Time::deltaTime();
  // The cap makes the count reach the whole order: 200 cells over 3 s show 100 at 1.5 s.
  showUpTo(static_cast<std::size_t>(std::min(1.0f, elapsed_ / seconds_) * static_cast<float>(order_.size())));
}

void TimelapsePlayer::showUpTo(std::size_t count) {
  // Nothing new to show means no apply().
  if (!target_ || count <= shown_) return;
  for (; shown_ < count; ++shown_) {
    const Index c = order_[shown_];
    target_->setPixel(c.x, c.y, picture_.getPixel(c.x, c.y));
  }
  target_->apply();
}

}  // namespace game::studio
