// Every caption fits its box in every language, as the renderer draws it: each label's text within
// the label's width, and a label on a button or a pill within that button. Checked over the title
// (with an own picture's panel and its armed delete) and the game screen with all its panels.
#include <map>

#include "engine/gfx/renderer.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_networks.h"
#include "game/state/own_pictures.h"
#include "title/title_fixture.h"

namespace title_test {
namespace {

class CaptionFit : public TitleTest {
 protected:
  bool realGameScreen() const override { return true; }
  void TearDown() override {
    game::AdNetworks::clear();
    TitleTest::TearDown();
  }

  // Checks every label of the scene, shown or not; returns how many had text.
  int expectCaptionsFit(const std::string& where) {
    if (!renderer_) renderer_ = engine::Renderer::createHeadless();
    renderer_->render(host.engine());
    int checked = 0;
    host.engine().forEachObject([&](engine::GameObject& o) {
      auto* l = o.getComponent<engine::Label>();
      if (o.destroyed() || !l || l->text().empty()) return;
      const auto extent = renderer_->labelExtent(*l);
      ASSERT_TRUE(extent) << o.name;
      ++checked;
      const std::string what = where + " " + o.name + ": \"" + l->text() + "\"";
      EXPECT_LE(extent->x, l->width() + 0.5f) << what;
      engine::GameObject* parent = o.transform.parent();
      const auto* box = parent ? parent->getComponent<engine::Sprite>() : nullptr;
      if (!box) return;
      // The text as drawn in the button's space, by the label's alignment.
      const float x = o.transform.localPosition.x;
      const float left = l->align() == engine::Label::Align::Left    ? x + l->localMin().x
                         : l->align() == engine::Label::Align::Right ? x + l->localMax().x - extent->x
                                                                     : x + (l->localMin().x + l->localMax().x - extent->x) / 2;
      EXPECT_GE(left, box->localMin().x - 0.5f) << what << " spills left of " << parent->name;
      EXPECT_LE(left + extent->x, box->localMax().x + 0.5f) << what << " spills right of " << parent->name;
    });
    return checked;
  }


  std::unique_ptr<engine::Renderer> renderer_;
};

TEST_F(CaptionFit, EveryCaptionFitsItsBoxInEveryLanguage) {
  for (const char* country : {"US", "KR", "JP"}) {
    SCOPED_TRACE(country);
    renderer_.reset();
    newRun();
    engine::Settings::set("device.platform", "android");
    engine::Settings::set("device.country", country);
    openTitle();
    host.dropFile(drawing().string());
    host.frame();
    const int n = game::kOwnPictureBase + 1;
    manager().selectLevel(std::to_string(n));
    host.frame();
    manager().deleteOwnPicture();  // armed: its caption asks for a second press
    host.frame();
    EXPECT_GT(expectCaptionsFit("title"), 5);

    game::Vars::selectLevel = 1;
    ASSERT_TRUE(host.engine().loadSceneNow("LEVEL"));
    host.advance(0.5);
    EXPECT_GT(expectCaptionsFit("game screen"), 5);
    std::filesystem::remove_all(data().root() / "own");
    for (const auto& f : std::filesystem::directory_iterator(data().root()))
      if (f.path().extension() == ".PNG") std::filesystem::remove(f.path());
  }
}

}  // namespace
}  // namespace title_test
