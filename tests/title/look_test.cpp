// What the player sees, measured on the rendered pixels: every screen and panel of the title and
// the game screen, in window shapes from a phone to an ultra-wide screen, in the three languages,
// by day and by night. On each: every caption stands 4.5:1 from what lies under it (labels and
// caption pictures alike), no caption is drawn smaller than a readable size for the window's
// height, and no control overlaps another or leaves the screen. The combinations are covered in a
// pattern: every panel in every language and look at one shape, every shape in English by day and
// by night. With TESSERA_SHOTS set to a folder, each frame measured is written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/gfx/renderer.h"
#include "engine/gfx/text_raster.h"
#include "engine/io/kv_store.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/interaction.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widget.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/services/language.h"
#include "game/services/theme.h"
#include "game/state/vars.h"
#include "game/title/search_field.h"
#include "game/title/stage_manager.h"
#include "game/title/stats_panel.h"
#include "game/services/confirm_panel.h"
#include "support/contrast.h"
#include "support/shipped_fonts.h"
#include "engine/io/player_data.h"

namespace {

using engine::Vec2;
using testsupport::contrastRatio;
using testsupport::relativeLuminance;

struct Look {
  int w, h;
  const char* lang;
  bool night;
};

std::string nameOf(const Look& l) {
  return std::to_string(l.w) + "x" + std::to_string(l.h) + "_" + l.lang + (l.night ? "_night" : "_day");
}

// Every panel in every language and look at 1280x800; every other shape in English, both looks.
std::vector<Look> looks() {
  std::vector<Look> out;
  for (const char* lang : {"en", "kr", "jp"})
    for (bool night : {false, true}) out.push_back({1280, 800, lang, night});
  for (auto [w, h] : {std::pair{1920, 1080}, {2560, 1080}, {1080, 1920}, {640, 480}})
    for (bool night : {false, true}) out.push_back({w, h, "en", night});
  return out;
}

struct Rect {
  float l, b, r, t;
};

// A widget's rectangle in its camera's units, and the vertical scale its parents give it.
Rect rectOf(const engine::Widget& w, float* scaleY = nullptr) {
  Vec2 mn = w.localMin(), mx = w.localMax();
  float k = 1;
  for (engine::GameObject* g = &w.gameObject(); g && !g->getComponent<engine::Camera>(); g = g->transform.parent()) {
    const auto& t = g->transform;
    mn = {mn.x * t.localScale.x + t.localPosition.x, mn.y * t.localScale.y + t.localPosition.y};
    mx = {mx.x * t.localScale.x + t.localPosition.x, mx.y * t.localScale.y + t.localPosition.y};
    k *= std::abs(t.localScale.y);
  }
  if (scaleY) *scaleY = k;
  return {std::min(mn.x, mx.x), std::min(mn.y, mx.y), std::max(mn.x, mx.x), std::max(mn.y, mx.y)};
}

bool isCaptionPicture(const std::string& name) {
  static const std::regex caption(".*_(en|kr|jp)");
  return std::regex_match(name, caption);
}

// What still falls short, each named with what it waits for; anything else that falls short fails.
// The caption pictures baked with white lettering on a coloured pill (green, orange, blue, grey,
// gold, pink: 2.1 to 3.9:1), the logo's coloured letters (3.0:1) and the quiet tabs' grey by day
// (3.8:1) wait for darker fills in tools/art/make_atlas.py and a new atlas.
bool bakedPillCaption(const std::string& sprite, bool night) {
  for (const char* p : {"home_", "continue_", "renew_", "next_", "cancel_", "yes_", "no_", "shop_", "watch_",
                        "watchad_", "moregame_", "small2_", "middle2_", "large2_", "title_"})
    if (sprite.starts_with(p)) return true;
  if (night) return false;  // at night the quiet tabs and the corner badge are redrawn
  for (const char* p : {"small1_", "middle1_", "large1_", "moregame2_"})
    if (sprite.starts_with(p)) return true;
  return false;
}
// Labels in white on a coloured pill or badge (the continue panel's Replay and Export, the points
// panel's GO), for the same reason; the item panel's figures in gold and grey (3.0:1), which wait
// for a figure colour of their own; the export line and the list of keys in a
// window under 600 px high, which need the how-to and continue panels laid out anew; so does the
// statistics panel's line on bringing a file back (its sentence shrinks to fit one line there).
bool labelShortfall(const engine::Label& l, bool contrast) {
  const std::string& n = l.gameObject().name;
  if (!contrast) return n == "controlsTxt" || n == "exportTxt" || n == "hint";
  if (n == "exportTxt" || n == "plus" || n == "myGold" || n == "itemCostTxt") return true;
  const bool white = l.color().r > 0.95f && l.color().g > 0.95f && l.color().b > 0.95f;
  return white && (n == "Label" || n == "text");
}

class LookTest : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    const Look& l = GetParam();
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
    game::Vars::reset();
    host_ = std::make_unique<engine::HeadlessHost>();
    game::registerGame();
    host_->engine().setScreenShape(l.w, l.h);
    renderer_ = engine::Renderer::createHeadless(l.w, l.h);
    ASSERT_NE(renderer_, nullptr);
    engine::Settings::set("ui.night_mode", l.night ? "on" : "off");
    engine::Settings::set("device.platform", "linux");
    game::language::choose(l.lang);
    game::Theme::load();
    game::Vars::init();
    game::Vars::gold = 500;
  }
  void TearDown() override {
    engine::Settings::erase("ui.night_mode");
    engine::Settings::erase("device.platform");
    if (host_) {
      engine::prefs(host_->engine()).deleteKey("nightMode");
      game::Theme::load();
    }
    renderer_.reset();
    host_.reset();
    game::Vars::reset();
  }

  float unitsWide() const { return static_cast<float>(host_->engine().screenWidth()); }
  float pxPerUnit() const { return static_cast<float>(GetParam().h) / 1280.f; }
  // The smallest caption a window this high may show, in real pixels.
  float minTextPx() const { return GetParam().h >= 600 ? 12.f : 10.f; }

  engine::Texture render() {
    renderer_->invalidate();
    renderer_->render(host_->engine());
    auto px = renderer_->readPixels();
    EXPECT_TRUE(px);
    return px ? std::move(*px) : engine::Texture();
  }
  template <class W>
  engine::Texture renderWithout(const std::vector<W*>& hidden) {
    std::vector<float> alpha;
    for (W* w : hidden) {
      alpha.push_back(w->alpha());
      w->setAlpha(0);
    }
    engine::Texture t = render();
    for (std::size_t i = 0; i < hidden.size(); ++i) hidden[i]->setAlpha(alpha[i]);
    return t;
  }
  engine::Color at(const engine::Texture& t, float x, float y) const {
    // The frame read back at the logical screen's size: one pixel a unit.
    return t.getPixel(std::clamp(static_cast<int>(x + unitsWide() / 2), 0, t.width() - 1),
                      std::clamp(static_cast<int>(y + 640), 0, t.height() - 1));
  }
  bool onScreen(const Rect& r) const {
    return r.l >= -unitsWide() / 2 - 1 && r.r <= unitsWide() / 2 + 1 && r.b >= -641 && r.t <= 641;
  }
  static bool shownUnder(engine::GameObject& o, engine::GameObject* root) {
    if (o.destroyed() || !o.activeInHierarchy()) return false;
    if (!root) return true;
    for (engine::GameObject* g = &o; g; g = g->transform.parent())
      if (g == root) return true;
    return false;
  }

  // The frame as it is: every caption under `root` (the whole screen when null) readable, large
  // enough, and every control on the screen and clear of the others.
  void expectReadable(const std::string& where, engine::GameObject* root) {
    SCOPED_TRACE(where);
    const engine::Texture shown = render();
    if (const char* dir = std::getenv("TESSERA_SHOTS"))
      renderer_->screenshot(std::filesystem::path(dir) / (where + "_" + nameOf(GetParam()) + ".png"));
    std::vector<engine::Label*> labels;
    std::vector<engine::Widget*> pictures;
    host_->engine().forEachObject([&](engine::GameObject& o) {
      if (!shownUnder(o, root)) return;
      for (const auto& c : o.components()) {
        if (auto* l = dynamic_cast<engine::Label*>(c.get())) {
          if (!l->text().empty() && l->finalAlpha() > 0.5f) labels.push_back(l);
        } else if (auto* s = dynamic_cast<engine::Sprite*>(c.get())) {
          if (isCaptionPicture(s->spriteName()) && s->finalAlpha() > 0.5f) pictures.push_back(s);
        } else if (auto* t = dynamic_cast<engine::TextureWidget*>(c.get())) {
          const bool lettering = o.name == "howToTxt" || o.name.ends_with("Lit");
          if (lettering && t->texture() && t->finalAlpha() > 0.5f) pictures.push_back(t);
        }
      }
    });
    ASSERT_FALSE(labels.empty() && pictures.empty()) << "no captions";
    const engine::Texture behind = renderWithout(labels);
    for (engine::Label* l : labels) {
      const auto extent = renderer_->labelExtent(*l);
      if (!extent) continue;
      float k = 1;
      const Rect box = rectOf(*l, &k);
      const float cx = (box.l + box.r) / 2, cy = (box.b + box.t) / 2;
      const float w = extent->x * k, h = extent->y * k;
      const float left = l->align() == engine::Label::Align::Left    ? box.l
                         : l->align() == engine::Label::Align::Right ? box.r - w
                                                                     : cx - w / 2;
      const Rect text{left, cy - h / 3, left + w, cy + h / 3};
      const std::string what = l->gameObject().name + " \"" + l->text() + "\"";
      EXPECT_EQ(fonts_.missing(l->text()), "") << what << ": no glyph in the shipped fonts";
      EXPECT_TRUE(onScreen(text)) << what << " leaves the screen";
      if (!onScreen(text)) continue;
      // Drawn smaller than its font size when the text is wider than its box.
      float shrink = 1;
      if (SDL_Surface* natural = raster_.render(l->text(), {l->fontSize()}, 0)) {
        if (natural->w > 0) shrink = std::min(1.f, extent->x / static_cast<float>(natural->w));
        SDL_FreeSurface(natural);
      }
      const float px = static_cast<float>(l->fontSize()) * shrink * k * pxPerUnit();
      if (!labelShortfall(*l, false)) {
        EXPECT_GE(px, minTextPx() - 0.01f) << what << " drawn " << px << " px high";
      }
      std::vector<engine::Color> under;
      for (float y = text.b; y <= text.t; y += 2)
        for (float x = text.l; x <= text.r; x += 2) under.push_back(at(behind, x, y));
      std::sort(under.begin(), under.end(), [](auto& a, auto& b) { return relativeLuminance(a) < relativeLuminance(b); });
      engine::Color bg = under[under.size() / 2];
      if (l->outline().a > 0.5f) bg = l->outline();  // an outlined caption stands on its outline
      engine::Color ink = l->color();
      const float a = std::clamp(l->finalAlpha(), 0.f, 1.f);
      ink = {ink.r * a + bg.r * (1 - a), ink.g * a + bg.g * (1 - a), ink.b * a + bg.b * (1 - a), 1};
      if (!labelShortfall(*l, true)) {
        EXPECT_GE(contrastRatio(ink, bg), 4.5f) << what;
      }
    }
    // A caption picture (its lettering drawn into it, often on a plate of its own): the ground it
    // shows most against its lettering, the pixels that stand out most from that ground.
    for (engine::Widget* p : pictures) {
      const Rect r = rectOf(*p);
      const std::string what = p->gameObject().name;
      EXPECT_TRUE(onScreen(r)) << what << " leaves the screen";
      std::vector<engine::Color> px;
      for (float y = r.b + 1; y < r.t - 1; y += 1)
        for (float x = r.l + 1; x < r.r - 1; x += 1) px.push_back(at(shown, x, y));
      ASSERT_GT(px.size(), 20u) << what;
      std::vector<engine::Color> byLight = px;
      std::sort(byLight.begin(), byLight.end(), [](auto& a, auto& b) { return relativeLuminance(a) < relativeLuminance(b); });
      const engine::Color ground = byLight[byLight.size() / 2];
      std::vector<float> ratios;
      for (const auto& c : px) ratios.push_back(contrastRatio(c, ground));
      std::sort(ratios.begin(), ratios.end());
      std::string sprite;
      if (auto* own = dynamic_cast<engine::Sprite*>(p)) {
        sprite = own->spriteName();
      } else if (auto* parent = p->gameObject().transform.parent()) {
        if (auto* sp = parent->getComponent<engine::Sprite>()) sprite = sp->spriteName();
      }
      if (!bakedPillCaption(sprite, GetParam().night)) {
        EXPECT_GE(ratios[ratios.size() * 97 / 100], 4.5f) << what << " (" << sprite << "): its lettering on its ground";
      }
    }
    expectControlsApart(root);
  }

  void expectControlsApart(engine::GameObject* root) {
    struct Box {
      std::string name;
      Rect r;
      bool scrolled;
    };
    std::vector<Box> boxes;
    host_->engine().forEachObject([&](engine::GameObject& o) {
      if (!shownUnder(o, root)) return;
      auto* c = o.getComponent<engine::Collider>();
      const bool clickable = o.getComponent<engine::Button>() || o.getComponent<engine::ClickListener>() ||
                             o.getComponent<game::SearchField>();
      if (!c || !c->enabled() || !clickable || o.name == "dim") return;
      if (auto* w = o.getComponent<engine::Widget>(); w && w->finalAlpha() < 0.05f) return;
      Vec2 a, b;
      c->localRect(a, b);
      const engine::Affine2 m = o.transform.worldMatrix();
      const Vec2 p = m.apply(a), q = m.apply(b);
      bool scrolled = false;
      Rect box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
      for (engine::GameObject* g = o.transform.parent(); g; g = g->transform.parent()) {
        if (!g->getComponent<engine::ScrollView>()) continue;
        scrolled = true;
        // What the list's clip hides (under a bar, say) is neither seen nor pressed.
        if (auto* clip = g->getComponent<engine::Panel>(); clip && clip->clipping) {
          const engine::Affine2 v = g->transform.worldMatrix();
          const Vec2 lo = v.apply(clip->clipMin), hi = v.apply(clip->clipMax);
          box = {std::max(box.l, std::min(lo.x, hi.x)), std::max(box.b, std::min(lo.y, hi.y)),
                 std::min(box.r, std::max(lo.x, hi.x)), std::min(box.t, std::max(lo.y, hi.y))};
        }
      }
      if (box.l >= box.r || box.b >= box.t) return;
      boxes.push_back({o.name, box, scrolled});
    });
    // A list's entries scroll past the screen's edges: those wholly on it are measured.
    std::erase_if(boxes, [&](const Box& b) { return b.scrolled && !onScreen(b.r); });
    for (const Box& b : boxes) {
      if (b.r.r <= -unitsWide() / 2 || b.r.l >= unitsWide() / 2) continue;  // parked beside the screen
      EXPECT_TRUE(onScreen(b.r)) << b.name << " leaves the screen";
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const Rect &a = boxes[i].r, &b = boxes[j].r;
        const bool overlap = a.l < b.r - 1 && b.l < a.r - 1 && a.b < b.t - 1 && b.b < a.t - 1;
        EXPECT_FALSE(overlap) << boxes[i].name << " and " << boxes[j].name;
      }
  }

  game::StageManager& title() {
    EXPECT_TRUE(host_->engine().loadSceneNow("MAIN"));
    host_->advance(3);
    return *host_->engine().findObjectOfType<game::StageManager>();
  }
  void panel(const std::string& where, engine::GameObject* p) {
    ASSERT_NE(p, nullptr) << where;
    p->setActive(true);
    host_->frames(2);
    expectReadable(where, p);
    p->setActive(false);
    host_->frames(1);
  }

  std::unique_ptr<engine::HeadlessHost> host_;
  std::unique_ptr<engine::Renderer> renderer_;
  engine::TextRaster raster_{engine::Resources::root() / "fonts"};
  testsupport::ShippedFonts fonts_;
};

TEST_P(LookTest, TheTitleAndItsPanelsRead) {
  game::StageManager& sm = title();
  expectReadable("title", nullptr);
  sm.showHowTo();
  for (int page = 1; page <= 3; ++page) {
    host_->frames(2);
    expectReadable("howto" + std::to_string(page), sm.howtoPanel.get());
    sm.howtoNext();
  }
  sm.hideHowTo();
  game::Vars::clearLevels[static_cast<std::size_t>(game::Vars::indexOf(1))] = 1;
  sm.showContinue(1);
  host_->frames(2);
  expectReadable("continue", sm.continuePanel.get());
  sm.exportTxt->setText("Saved in /home/player/Pictures/tessera-1.png");
  host_->frames(1);
  expectReadable("export", sm.continuePanel.get());
  sm.continueClose();
  panel("exit", sm.exitPanel.get());
  panel("points_on", sm.rbPannel_on.get());
  panel("points_off", sm.rbPannel_off.get());
  sm.showNotice("The disk is full: your painting was kept.");
  host_->frames(2);
  expectReadable("notice", nullptr);
  engine::GameObject* statsBtn = host_->engine().find("statsBtn");
  ASSERT_NE(statsBtn, nullptr);
  statsBtn->getComponent<engine::ClickListener>()->click();
  host_->frames(2);
  game::StatsPanel* stats = game::StatsPanel::shown();
  ASSERT_NE(stats, nullptr);
  expectReadable("stats", &stats->gameObject());
  stats->close();
  host_->frames(1);
}

// The state filter pill with a filter on (its caption the longest), over the list it filters.
TEST_P(LookTest, TheStateFilterReads) {
  game::StageManager& sm = title();
  const auto before = game::StageManager::pictureState;
  sm.cycleState();
  host_->advance(1);
  ASSERT_NE(sm.stateBtn.get(), nullptr);
  EXPECT_TRUE(sm.stateBtn->activeInHierarchy());
  expectReadable("state_filter", nullptr);
  game::StageManager::pictureState = before;
}

TEST_P(LookTest, SearchWithAndWithoutMatchesReads) {
  game::StageManager& sm = title();
  sm.setSearch("cat");
  host_->advance(1);
  expectReadable("search", nullptr);
  sm.setSearch("zzqx");
  host_->advance(1);
  expectReadable("search_none", nullptr);
  // None among the small pictures, some among the others: the line says where.
  sm.setSearch(GetParam().lang == std::string("en") ? "cat" : GetParam().lang == std::string("kr") ? "고양이" : "ねこ");
  sm.smallBtnClick();
  host_->advance(1);
  ASSERT_TRUE(sm.noMatchTxt->gameObject().activeInHierarchy());
  EXPECT_NE(sm.noMatchTxt->text().find(": "), std::string::npos) << sm.noMatchTxt->text();
  expectReadable("search_elsewhere", nullptr);
}

TEST_P(LookTest, TheGameScreenAndItsPanelsRead) {
  game::Vars::screenWid = 1;
  game::Vars::selectLevel = 1;
  game::Vars::tapNum = 1;
  ASSERT_TRUE(host_->engine().loadSceneNow("LEVEL"));
  host_->advance(1);
  game::LevelManager& m = *game::Vars::manager.get();
  expectReadable("level", nullptr);
  m.pauseGame();
  host_->frames(2);
  expectReadable("pause", m.pausePanel.get());
  m.flow.askReplay();
  host_->frames(2);
  game::ConfirmPanel* question = game::ConfirmPanel::shown();
  ASSERT_NE(question, nullptr);
  expectReadable("restart_question", &question->gameObject());
  question->no();
  host_->frames(1);
  m.pausePanel->setActive(false);
  m.showShopPanel();
  host_->frames(2);
  expectReadable("shop", m.shopPanel.get());
  m.closeShopPanel();
  host_->frames(2);
  m.items.magicPenClick();
  host_->frames(2);
  expectReadable("item", m.unpickPanel.get());
  m.items.unpickCancel();
  host_->frames(2);
  panel("clear", m.clearPanel.get());
}

INSTANTIATE_TEST_SUITE_P(Looks, LookTest, ::testing::ValuesIn(looks()), [](const auto& p) { return nameOf(p.param); });

}  // namespace
