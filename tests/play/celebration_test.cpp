/*
 * Plays a celebration of two colours on a headless host and checks the pieces' colours, their
 * movement and the removal of its object from the root.
 */
#include "game/play/celebration.h"

#include <gtest/gtest.h>

#include "engine/platform/headless_host.h"
#include "engine/ui/widget.h"

namespace game::testing {
namespace {

TEST(Celebration, ConfettiInThePicturesColoursFallsThenCleansUp) {
  engine::HeadlessHost host;
  engine::GameObject* root = host.engine().createObject("UI");
  const std::vector<engine::Color> colours = {{1, 0, 0, 1}, {0, 0, 1, 1}};
  auto* c = Celebration::play(root, colours, {720, 1280}, {-300, -300}, {300, 300}, 7, 50);
  const engine::GameObject* obj = &c->gameObject();
  const auto pieces = obj->getComponentsInChildren<engine::TextureWidget>();
  ASSERT_GE(pieces.size(), static_cast<std::size_t>(Celebration::kPieces));
  int red = 0, blue = 0;
  // Each comparison adds 0 or 1, so a piece in neither colour raises neither count.
  for (auto* w : pieces) red += w->color() == colours[0], blue += w->color() == colours[1];
  EXPECT_GT(red, 10);
  EXPECT_GT(blue, 10);
  const engine::Vec3 before = pieces.front()->gameObject().transform.position();
  host.advance(0.5);
  EXPECT_NE(pieces.front()->gameObject().transform.position(), before);
  // Half a second has already passed, so the clock ends 0.5 s beyond kSeconds, past the last
  // moment of the fall.
  host.advance(Celebration::kSeconds);
  EXPECT_TRUE(root->transform.children().empty()) << "the celebration removes itself";
}

}  // namespace
}  // namespace game::testing
