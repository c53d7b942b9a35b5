/*
 * Plays a time-lapse of a small and a large picture under a headless host and samples the target
 * texture at the start, halfway and just past the end. Both sizes must finish within the same
 * kSeconds, so the pace has to depend on the number of cells.
 */
#include "game/studio/timelapse_player.h"

#include <gtest/gtest.h>

#include "engine/platform/headless_host.h"
#include "engine/ui/widget.h"
#include "game/state/fill_log.h"

namespace game::testing {
namespace {

TEST(TimelapsePlayer, PaintsCellsInOrderWithinItsTimeWhateverTheSize) {
  engine::HeadlessHost host;
  for (int side : {4, 100}) {
    engine::Texture picture(side, side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) picture.setPixel(x, y, x == 0 && y == 0 ? engine::Color{} : engine::Color{1, 0, 0, 1});
    const auto order = timelapseOrder(scanPicture(picture).colors, {});
    auto* obj = host.engine().createObject("Replay");
    auto* widget = obj->addComponent<engine::TextureWidget>();
    auto* player = obj->addComponent<studio::TimelapsePlayer>();
    auto target = std::make_shared<engine::Texture>();
    widget->setTexture(target);
    player->play(target, picture, order);
    host.frame();

    EXPECT_EQ(target->getPixel(order.back().x, order.back().y), studio::TimelapsePlayer::kUnpainted);
    EXPECT_EQ(target->getPixel(0, 0).a, 0.f) << "a hole stays clear";
    host.advance(studio::TimelapsePlayer::kSeconds / 2);
    EXPECT_TRUE(player->playing());
    EXPECT_EQ(target->getPixel(order.front().x, order.front().y), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(target->getPixel(order.back().x, order.back().y), studio::TimelapsePlayer::kUnpainted);
    // The two advances add up to kSeconds + 0.1, just past the end.
    host.advance(studio::TimelapsePlayer::kSeconds / 2 + 0.1);
    EXPECT_FALSE(player->playing()) << side;
    EXPECT_EQ(target->getPixel(order.back().x, order.back().y), (engine::Color{1, 0, 0, 1}));
    host.engine().destroy(obj);
  }
}

}  // namespace
}  // namespace game::testing
