// The points notice as the player meets it: the game screen picks up a reward result, and the
// notice it fades in shows the right captions in the player's language, dark on its light card,
// one row each.
#include <algorithm>
#include <memory>

#include "engine/gfx/renderer.h"
#include "game/reward/rb_toast.h"
#include "game/reward/reward_bridge_aes.h"
#include "support/shipped_fonts.h"
#include "support/ui_rect.h"
#include "tests/play/level_fixture.h"

namespace game::testing {
namespace {

using testsupport::Rect;
using testsupport::rectOf;

class PointsNoticeTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    std::error_code ec;
    std::filesystem::create_directory_symlink(std::filesystem::path(TESSERA_ASSETS_DIR) / "fonts", assets_ / "fonts", ec);
    renderer_ = engine::Renderer::createHeadless();
    ASSERT_NE(renderer_, nullptr);
  }
  // The reward client's result waits in state 2 until the game screen takes it.
  void result(std::int32_t point, std::int32_t over) {
    auto& rb = *RewardBridgeAES::Instance();
    rb.SetRealRbPoint(point);
    rb.SetRBOver(over);
    rb.SetRBState(RewardBridgeAES::STATE_TOAST);
  }
  engine::Texture shot() {
    renderer_->render(host_->engine());
    auto px = renderer_->readPixels();
    EXPECT_TRUE(px.has_value());
    return px ? std::move(*px) : engine::Texture();
  }
  std::unique_ptr<engine::Renderer> renderer_;
};

TEST_F(PointsNoticeTest, EachResultShowsItsCaptionsInThePlayersLanguageLegiblyAndApart) {
  writePicture(1, solid(6, 6));
  testsupport::ShippedFonts fonts;
  ASSERT_TRUE(fonts.loaded());
  struct Case {
    std::int32_t over;
    std::vector<const char*> shown;
  };
  const Case cases[] = {
      {0, {"pointLabel", "getPointLabel"}},
      {1, {"pointLabel", "getPointLabel", "noramGameOverLabel"}},
      {2, {"pointLabel", "getPointLabel", "noramUserOverLabel"}},
      {3, {"gameOverLabel"}},
      {4, {"userOverLabel"}},
  };
  const std::map<std::string, std::string> threePoints = {{"en", "3 points"}, {"kr", "3포인트"}, {"jp", "3ポイント"}};
  for (const char* cc : {"en", "kr", "jp"}) {
    Vars::countryCode = cc;
    LevelManager& m = open(1);
    engine::GameObject* toast = m.rbToast.get();
    ASSERT_NE(toast, nullptr);
    const Rect card = rectOf(*toast->findChild("card")->getComponent<engine::Widget>());
    std::map<std::string, std::string> seen;  // caption per label, to tell the limits apart
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(cc) + " over " + std::to_string(c.over));
      result(3, c.over);
      host_->frame();
      ASSERT_EQ(RewardBridgeAES::Instance()->GetRBState(), RewardBridgeAES::STATE_SIGNIN) << "taken by the screen";
      host_->advance(3.0);  // the end of the fade-in: fully opaque
      ASSERT_FLOAT_EQ(toast->getComponent<engine::Panel>()->alpha, 1.0f);
      const engine::Texture frame = shot();
      const engine::Color paper = frame.getPixel(static_cast<int>(card.l + 360 + 20), static_cast<int>(card.b + 640 + 8));

      std::vector<Rect> rows;
      for (auto* child : toast->transform.children()) {
        auto* l = child->getComponent<engine::Label>();
        if (!l) continue;
        const bool expected = std::count(c.shown.begin(), c.shown.end(), child->name) == 1;
        EXPECT_EQ(child->activeInHierarchy(), expected) << child->name;
        if (!expected) continue;
        const std::string& text = l->text();
        seen[child->name] = text;
        EXPECT_TRUE(testsupport::writtenIn(text, cc)) << child->name << ": \"" << text << "\"";
        EXPECT_EQ(fonts.missing(text), "") << child->name << " has characters no shipped font draws";
        const Rect r = rectOf(*l);
        EXPECT_TRUE(card.contains(r)) << child->name << " leaves the card";
        for (const Rect& o : rows) EXPECT_FALSE(r.overlaps(o)) << child->name << " lies on another caption";
        rows.push_back(r);
        // Ink: pixels inside the label's rectangle clearly darker than, or coloured unlike, the card.
        int ink = 0;
        for (int y = static_cast<int>(r.b + 640); y < static_cast<int>(r.t + 640); ++y)
          for (int x = static_cast<int>(r.l + 360); x < static_cast<int>(r.r + 360); ++x) {
            const engine::Color p = frame.getPixel(x, y);
            const float d = std::abs(p.r - paper.r) + std::abs(p.g - paper.g) + std::abs(p.b - paper.b);
            ink += d > 0.9f;
          }
        EXPECT_GT(ink, 200) << child->name << " is not legible";
      }
      if (c.over <= 2) {
        EXPECT_EQ(seen["pointLabel"], threePoints.at(cc));
      }
      host_->advance(3.5);  // faded out again before the next result
    }
    EXPECT_NE(seen["noramGameOverLabel"], seen["noramUserOverLabel"]);
    EXPECT_NE(seen["gameOverLabel"], seen["userOverLabel"]);
  }
}

// Over a dark picture the notice's card stays its own colour for most of its time on screen: the
// picture never shows through its words, from a second in to a second before it goes.
TEST_F(PointsNoticeTest, TheNoticeIsOpaqueOverThePicture) {
  // Navy, painted but for one cell in the corner away from the notice.
  const Color navy = rgb(20, 30, 90);
  writePicture(1, solid(6, 6, navy));
  writeSaved(1, picture(6, 6, [&](int x, int y) { return x == 0 && y == 0 ? Color::clear() : navy; }));
  Vars::countryCode = "kr";
  LevelManager& m = open(1);
  engine::GameObject* toast = m.rbToast.get();
  const Rect card = rectOf(*toast->findChild("card")->getComponent<engine::Widget>());
  const engine::Color behind = shot().getPixel(static_cast<int>(card.l + 360 + 30), static_cast<int>(card.b + 640 + 30));
  ASSERT_LT(behind.r, 0.2f) << "the painted picture lies under the notice";
  result(3, 0);
  host_->frame();
  double elapsed = 0;
  for (double t : {1.2, 2.0, 3.0, 4.0, 4.8}) {
    SCOPED_TRACE(t);
    host_->advance(t - elapsed);
    elapsed = t;
    const engine::Color paper = shot().getPixel(static_cast<int>(card.l + 360 + 30), static_cast<int>(card.b + 640 + 30));
    EXPECT_GT(paper.r, 0.9f) << "the card's light colour, none of the navy (" << behind.r << ") behind";
    EXPECT_GT(paper.g, 0.9f);
  }
}

}  // namespace
}  // namespace game::testing
