// Captions of the item and shop panels in every language: each is the one of its language, and
// the gold caption stays on its card and clear of what follows it on its row.
#include "game/play/shop_panel.h"
#include "tests/play/level_fixture.h"
#include "support/scoped_env.h"

namespace game::testing {
namespace {

using CaptionsTest = LevelTest;

struct Span {
  float left, right;
};

// Horizontal extent of a widget in its parent's space (the panels' children are not scaled).
Span spanOf(const engine::Widget& w) {
  const float x = w.transform().localPosition.x;
  return {x + w.localMin().x, x + w.localMax().x};
}

const engine::Widget& widgetOf(engine::GameObject* panel, const char* child) {
  engine::GameObject* o = panel->findChild(child);
  EXPECT_NE(o, nullptr) << child;
  return *o->getComponent<engine::Widget>();
}

TEST_F(CaptionsTest, ItemAndShopCaptionsAreLocalisedAndTheGoldCaptionFitsItsRow) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  engine::GameObject* unpick = m.unpickPanel.get();
  engine::GameObject* shop = m.shopPanel.get();
  ASSERT_NE(unpick, nullptr);
  ASSERT_NE(shop, nullptr);
  auto* shopPanel = shop->getComponent<Panel_shop>();
  ASSERT_NE(shopPanel, nullptr);

  for (const char* cc : {"en", "kr", "jp"}) {
    SCOPED_TRACE(cc);
    Vars::countryCode = cc;
    m.setLocale();
    shopPanel->init();

    // The item panel: the advert control and the gold caption speak the language.
    const auto* itemAd = m.adBtn->getComponent<engine::Sprite>();
    EXPECT_EQ(itemAd->spriteName(), std::string("watchad_") + cc);
    EXPECT_EQ(m.goldImg->spriteName(), std::string("gold_") + cc);
    const Span card = spanOf(widgetOf(unpick, "card"));
    const Span gold = spanOf(*m.goldImg.get());
    const Span amount = spanOf(widgetOf(unpick, "myGoldTxt"));  // left-aligned: the digits start at its left
    EXPECT_GE(gold.left, card.left);
    EXPECT_LT(gold.right, amount.left);
    EXPECT_GT(m.goldImg->height(), 40.f);  // scaled to fit, still readable

    // The shop: its gold caption too, left of the coin and on the card.
    ASSERT_NE(shopPanel->goldImg.get(), nullptr);
    EXPECT_EQ(shopPanel->goldImg->spriteName(), std::string("gold_") + cc);
    const Span shopCard = spanOf(widgetOf(shop, "card"));
    const Span shopGold = spanOf(*shopPanel->goldImg.get());
    const Span coin = spanOf(widgetOf(shop, "goldIcon"));
    EXPECT_GE(shopGold.left, shopCard.left);
    EXPECT_LT(shopGold.right, coin.left);
  }
}

// The game screen as a run's first screen on a Korean or Japanese desktop: its captions follow the
// locale's language.
TEST_F(CaptionsTest, TheGameScreenFollowsTheDesktopsLanguage) {
  writePicture(1, solid(4, 4));
  testsupport::ScopedEnv env{{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
  // One run: the advert manager sets the language once per run (the title's test has Korean).
  for (const auto& [lang, cc] : {std::pair{"ja_JP.UTF-8", "jp"}}) {
    SCOPED_TRACE(lang);
    env.set("LANG", lang);
    Vars::reset();
    Vars::selectLevel = 1;
    Vars::tapNum = 2;
    ASSERT_TRUE(host_->engine().loadSceneNow("LEVEL"));
    host_->frame();
    LevelManager& m = lm();
    EXPECT_EQ(Vars::countryCode, cc);
    EXPECT_EQ(m.pauseImg->spriteName(), std::string("pause_") + cc);
    EXPECT_EQ(m.titleImg->spriteName(), std::string("title_") + cc);
    EXPECT_EQ(m.nextImg->spriteName(), std::string("next_") + cc);
  }
}

}  // namespace
}  // namespace game::testing
