// Banners on the android profile, on the real title and game screens: the top banner covers no
// caption or control (the logo makes way), and with the large banner of the exit and pause
// panels the panel's backdrop fills the banner's band, so no control of the screen below shows
// cut through, and the panel's own captions and controls stay clear of it.
#include <functional>
#include <regex>

#include "engine/io/settings.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/ads/house_adverts.h"
#include "play/level_fixture.h"
#include "support/ui_rect.h"
#include "title/title_fixture.h"

namespace banner_test {

using testsupport::Rect;
using testsupport::rectOf;

inline bool within(engine::GameObject& o, engine::GameObject* ancestor) {
  for (engine::GameObject* g = &o; g; g = g->transform.parent())
    if (g == ancestor) return true;
  return false;
}

// The shown banner strip's rectangle; none: a zero rectangle.
inline Rect bannerRect() {
  Rect out{0, 0, 0, 0};
  engine::Engine::current().forEachObject([&](engine::GameObject& o) {
    if (o.name == "Strip" && o.activeInHierarchy() && o.transform.parent() && o.transform.parent()->name == "HouseBanner")
      out = rectOf(*o.getComponent<engine::Widget>());
  });
  return out;
}

// Shown captions (labels with text, caption pictures, the logo) and controls (anything with an
// enabled collider) of the screen, but for backdrops and what `skip` leaves out.
inline std::vector<engine::GameObject*> captionsAndControls(const std::function<bool(engine::GameObject&)>& skip) {
  static const std::regex captionSprite(".*_(en|kr|jp)");
  std::vector<engine::GameObject*> out;
  engine::Engine::current().forEachObject([&](engine::GameObject& o) {
    if (o.destroyed() || !o.activeInHierarchy() || skip(o)) return;
    if (o.name == "dim" || o.name == "Strip" || o.name == "Label" || o.name == "bannerBay") return;
    const auto* w = o.getComponent<engine::Widget>();
    if (!w) return;
    const auto* c = o.getComponent<engine::Collider>();
    const auto* l = o.getComponent<engine::Label>();
    const auto* s = o.getComponent<engine::Sprite>();
    const bool control = c && c->enabled() && o.name != "topBar";
    const bool caption = (l && !l->text().empty()) || (s && std::regex_match(s->spriteName(), captionSprite));
    if (control || caption) out.push_back(&o);
  });
  return out;
}

inline void expectClearOf(const Rect& banner, const std::vector<engine::GameObject*>& objects) {
  for (engine::GameObject* o : objects)
    EXPECT_FALSE(rectOf(*o->getComponent<engine::Widget>()).overlaps(banner)) << o->name << " lies under the banner";
}

// The panel's bay: shown, over the banner's band across the whole screen and a little below it.
inline void expectBay(engine::GameObject* panel, const Rect& banner) {
  ASSERT_NE(panel, nullptr);
  engine::GameObject* bay = panel->findChild("bannerBay");
  ASSERT_NE(bay, nullptr);
  ASSERT_TRUE(bay->activeInHierarchy());
  EXPECT_TRUE(rectOf(*bay->getComponent<engine::Widget>()).contains({-360, banner.b - 4, 360, 640}));
}

inline void startAdverts() {
  engine::Settings::set("device.platform", "android");
  engine::Settings::set("ads.load_delay", "0.1");
  game::installHouseAdverts();
}
inline void stopAdverts() {
  game::AdNetworks::clear();
  for (const char* k : {"device.platform", "ads.load_delay"}) engine::Settings::erase(k);
}

}  // namespace banner_test

namespace title_test {
namespace {

using namespace banner_test;

class TitleBanners : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    startAdverts();
  }
  void TearDown() override {
    stopAdverts();
    TitleTest::TearDown();
  }
};

TEST_F(TitleBanners, TopBannerCoversNothingAndTheExitPanelGivesTheLargeOneItsBay) {
  game::StageManager& sm = openTitle();
  host.advance(0.5);
  const Rect top = bannerRect();
  ASSERT_GT(top.t - top.b, 0) << "the top banner shows";
  engine::GameObject* list = host.engine().find("Scroll View");  // clipped below the tabs
  expectClearOf(top, captionsAndControls([&](engine::GameObject& o) { return within(o, list); }));
  ASSERT_TRUE(sm.titleImg->gameObject().activeInHierarchy()) << "the logo makes way, it does not go";
  // Nor does it reach lower than without a banner, where its subtitle clears the toolbar's row.
  EXPECT_GE(rectOf(*sm.titleImg.get()).b, 555 - 230 * 0.62f / 2 - 0.5f) << "the logo's subtitle behind the toolbar";

  sm.exitGame();
  host.frame();
  const Rect large = bannerRect();
  ASSERT_GT(large.t - large.b, 200) << "the large banner shows";
  engine::GameObject* exitPanel = sm.exitPanel.get();
  expectBay(exitPanel, large);
  expectClearOf(large, captionsAndControls([&](engine::GameObject& o) { return !within(o, exitPanel); }));

  sm.exitCancel();
  host.frame();
  expectClearOf(bannerRect(), captionsAndControls([&](engine::GameObject& o) { return within(o, list); }));
}

}  // namespace
}  // namespace title_test

namespace game::testing {
namespace {

using namespace banner_test;

class GameScreenBanners : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    startAdverts();
    AdMobManager::Instance()->Init();
  }
  void TearDown() override {
    stopAdverts();
    LevelTest::TearDown();
  }
};

TEST_F(GameScreenBanners, TopBannerCoversNothingAndThePausePanelGivesTheLargeOneItsBay) {
  writePicture(1, solid(8, 8));
  LevelManager& m = open(1);
  host_->advance(0.5);
  const Rect top = bannerRect();
  ASSERT_GT(top.t - top.b, 0) << "the top banner shows";
  engine::GameObject* board = host_->engine().find("BoardCamera");
  expectClearOf(top, captionsAndControls([&](engine::GameObject& o) { return within(o, board); }));
  ASSERT_TRUE(m.titleImg->gameObject().activeInHierarchy());

  m.pauseGame();
  host_->frame();
  const Rect large = bannerRect();
  ASSERT_GT(large.t - large.b, 200) << "the large banner shows";
  expectBay(m.pausePanel.get(), large);
  engine::GameObject* pause = m.pausePanel.get();
  expectClearOf(large, captionsAndControls([&](engine::GameObject& o) { return !within(o, pause); }));
}

}  // namespace
}  // namespace game::testing
