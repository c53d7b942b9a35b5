// Contrast as drawn, by day and by night: every caption on the title and the game screen against
// what lies behind it (4.5:1), the palette's colour symbols and the selection ring against theirs
// (3:1). What lies behind is read from the same screen rendered with the element hidden.
#include <algorithm>
#include <functional>

#include "engine/gfx/renderer.h"
#include "engine/io/settings.h"
#include "engine/ui/widget.h"
#include "game/play/level_manager.h"
#include "game/services/theme.h"
#include "support/contrast.h"
#include "support/ui_rect.h"
#include "title/title_fixture.h"

namespace title_test {
namespace {

using testsupport::contrastRatio;
using testsupport::relativeLuminance;

class ContrastTest : public TitleTest {
 protected:
  bool realGameScreen() const override { return true; }
  void TearDown() override {
    engine::Settings::erase("ui.night_mode");
    game::Theme::load();
    TitleTest::TearDown();
  }

  engine::Texture render() {
    if (!renderer_) renderer_ = engine::Renderer::createHeadless();
    renderer_->invalidate();
    renderer_->render(host.engine());
    return *renderer_->readPixels();
  }
  // The screen drawn with `hidden` made transparent for the one frame.
  template <class W>
  engine::Texture renderWithout(const std::vector<W*>& hidden) {
    std::vector<float> alpha;
    for (W* w : hidden) {
      alpha.push_back(w->alpha());
      w->setAlpha(0);
    }
    engine::Texture t = render();
    for (std::size_t i = 0; i < hidden.size(); ++i) hidden[i]->setAlpha(alpha[i]);
    render();
    return t;
  }
  static engine::Color at(const engine::Texture& t, float x, float y) {
    return t.getPixel(std::clamp(static_cast<int>(x + 360), 0, 719), std::clamp(static_cast<int>(y + 640), 0, 1279));
  }
  static bool onScreen(const testsupport::Rect& r) { return r.l >= -360 && r.r <= 360 && r.b >= -640 && r.t <= 640; }

  // Every caption shown: its ink (with its opacity) against the middle of what is behind its text.
  void expectCaptionsReadable(const std::string& where) {
    std::vector<engine::Label*> labels;
    host.engine().forEachObject([&](engine::GameObject& o) {
      auto* l = o.getComponent<engine::Label>();
      if (!o.destroyed() && l && o.activeInHierarchy() && !l->text().empty() && l->finalAlpha() > 0.5f) labels.push_back(l);
    });
    ASSERT_GT(labels.size(), 3u) << where;
    const engine::Texture behind = renderWithout(labels);
    for (engine::Label* l : labels) {
      const auto extent = renderer_->labelExtent(*l);
      if (!extent) continue;
      const testsupport::Rect box = testsupport::rectOf(*l);
      const float cx = (box.l + box.r) / 2, cy = (box.b + box.t) / 2;
      const float left = l->align() == engine::Label::Align::Left    ? box.l
                         : l->align() == engine::Label::Align::Right ? box.r - extent->x
                                                                     : cx - extent->x / 2;
      const testsupport::Rect text{left, cy - extent->y / 3, left + extent->x, cy + extent->y / 3};
      if (!onScreen(text)) continue;
      std::vector<engine::Color> under;
      for (float y = text.b; y <= text.t; y += 3)
        for (float x = text.l; x <= text.r; x += 3) under.push_back(at(behind, x, y));
      std::sort(under.begin(), under.end(), [](auto& a, auto& b) { return relativeLuminance(a) < relativeLuminance(b); });
      engine::Color bg = under[under.size() / 2];
      if (l->outline().a > 0.5f) bg = l->outline();  // an outlined caption stands on its outline
      engine::Color ink = l->color();
      const float a = std::clamp(l->finalAlpha(), 0.f, 1.f);
      ink = {ink.r * a + bg.r * (1 - a), ink.g * a + bg.g * (1 - a), ink.b * a + bg.b * (1 - a), 1};
      EXPECT_GE(contrastRatio(ink, bg), 4.5f) << where << " " << l->gameObject().name << ": \"" << l->text() << "\"";
    }
  }

  // A mark drawn over something: of the pixels it changes, nearly all stand 3:1 from what was there.
  void expectMarkStandsOut(engine::Widget& w, const std::string& what, float innerShare = 0) {
    // The mark with whatever it carries (a night ring on the selection ring).
    std::vector<engine::Widget*> parts;
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
      for (const auto& c : o.components())
        if (auto* x = dynamic_cast<engine::Widget*>(c.get())) parts.push_back(x);
      for (engine::GameObject* child : o.transform.children()) walk(*child);
    };
    walk(w.gameObject());
    const engine::Texture behind = renderWithout(parts);
    const engine::Texture shown = render();
    const testsupport::Rect r = testsupport::rectOf(w);
    const float cx = (r.l + r.r) / 2, cy = (r.b + r.t) / 2, half = (r.r - r.l) / 2;
    int changed = 0, standing = 0;
    for (float y = r.b; y <= r.t; y += 1)
      for (float x = r.l; x <= r.r; x += 1) {
        if (std::hypot(x - cx, y - cy) < innerShare * half) continue;
        const engine::Color a = at(shown, x, y), b = at(behind, x, y);
        if (std::abs(relativeLuminance(a) - relativeLuminance(b)) < 0.02f) continue;
        ++changed;
        standing += contrastRatio(a, b) >= 3;
      }
    ASSERT_GT(changed, 20) << what << " draws nothing";
    EXPECT_GE(standing, changed * 6 / 10) << what << ": " << standing << " of " << changed << " pixels stand out";
  }

  void measureBothScreens(const std::string& mode) {
    prefs().setInt("colourSymbols", 1);
    newRun();
    openTitle();
    expectCaptionsReadable(mode + " title");
    // The corner's more-games badge carries its caption in its picture, under the icon.
    engine::Sprite* more = manager().moreBtn.get();
    ASSERT_NE(more, nullptr);
    {
      // At night its lettering is drawn lit by a copy over it, a child of the badge.
      std::vector<engine::Widget*> badge{more};
      if (engine::GameObject* lit = more->gameObject().findChild("moreBtnLit"))
        badge.push_back(lit->getComponent<engine::TextureWidget>());
      const engine::Texture behind = renderWithout(badge);
      const engine::Texture shown = render();
      const testsupport::Rect r = testsupport::rectOf(*more);
      float best = 1;
      for (float y = r.b; y < r.b + (r.t - r.b) * 0.3f; y += 1)
        for (float x = r.l; x <= r.r; x += 1) best = std::max(best, contrastRatio(at(shown, x, y), at(behind, x, y)));
      EXPECT_GE(best, 4.5f) << mode << " the MORE caption";
    }

    game::Vars::selectLevel = 1;
    ASSERT_TRUE(host.engine().loadSceneNow("LEVEL"));
    host.advance(0.5);
    expectCaptionsReadable(mode + " game screen");
    game::LevelManager* m = game::Vars::manager.get();
    ASSERT_NE(m, nullptr);
    int symbols = 0;
    for (auto& b : m->palette.palletBtns) {
      if (!b->activeInHierarchy() || !onScreen(testsupport::rectOf(*b->getComponent<engine::Sprite>()))) continue;
      engine::GameObject* s = b->findChild("symbol");
      if (!s || !s->activeInHierarchy()) continue;
      expectMarkStandsOut(*s->getComponent<engine::Widget>(), mode + " symbol on " + b->name);
      ++symbols;
    }
    EXPECT_GT(symbols, 3);
    engine::GameObject* sel = m->palette.palletBtns.at(static_cast<std::size_t>(m->selectColor))->findChild("select");
    ASSERT_TRUE(sel->activeInHierarchy());
    // The ring outside the button: its rim, not the button's colour within.
    expectMarkStandsOut(*sel->getComponent<engine::Widget>(), mode + " selection ring", 0.86f);
  }

  std::unique_ptr<engine::Renderer> renderer_;
};

TEST_F(ContrastTest, CaptionsSymbolsAndRingsStandOutByDayAndByNight) {
  engine::Settings::set("ui.night_mode", "off");
  measureBothScreens("day");
  renderer_.reset();
  engine::Settings::set("ui.night_mode", "on");
  measureBothScreens("night");
}

}  // namespace
}  // namespace title_test
