// Every window shape, where the player meets it: the game screen and the title built for each
// shape of the table and drawn by the software renderer at that shape. Every control is on the
// screen and clear of every other, the board gets the area its layout promised, a wide screen
// shows every colour at once and at least five picture columns, and a resize keeps the board's
// view and the list's place. With TESSERA_SHOTS set to a folder, the frames are written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/gfx/renderer.h"
#include "engine/gfx/text_raster.h"
#include "engine/io/resources.h"
#include "engine/platform/device.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "game/state/own_pictures.h"
#include "game/title/stage_manager.h"
#include "support/level_scene.h"

namespace {

using engine::Vec2;

struct Shape {
  int w, h;
};
const Shape kShapes[] = {{1080, 2160}, {720, 1280}, {1280, 800}, {1920, 1080}, {2560, 1080}};
// A failing shape's name in the test's output: "1920x1080".
void PrintTo(const Shape& s, std::ostream* os) { *os << s.w << "x" << s.h; }

struct Box {
  std::string name;
  Vec2 min, max;
};

// The screen rectangle of a control's collider, in UI units.
Box boxOf(engine::GameObject& o) {
  auto* c = o.getComponent<engine::Collider>();
  Vec2 a, b;
  c->localRect(a, b);
  const engine::Affine2 m = o.transform.worldMatrix();
  const Vec2 p = m.apply(a), q = m.apply(b);
  return {o.name, {std::min(p.x, q.x), std::min(p.y, q.y)}, {std::max(p.x, q.x), std::max(p.y, q.y)}};
}

// Active controls under `root` (colliders with a click), bars and backdrops left out.
std::vector<Box> controls(engine::GameObject& root) {
  std::vector<Box> out;
  std::vector<engine::GameObject*> todo{&root};
  while (!todo.empty()) {
    engine::GameObject* o = todo.back();
    todo.pop_back();
    if (!o->activeSelf() || o->destroyed()) continue;
    auto* c = o->getComponent<engine::Collider>();
    const bool clickable = o->getComponent<engine::Button>() || o->getComponent<engine::ClickListener>();
    if (c && c->enabled() && clickable) out.push_back(boxOf(*o));
    for (auto* k : o->transform.children()) todo.push_back(k);
  }
  return out;
}

// Every caption shown under `root` is no wider than its label's box, drawn in the shipped font;
// how many there were.
int expectCaptionsFit(engine::GameObject& root) {
  static engine::TextRaster raster(engine::Resources::root() / "fonts");
  std::vector<engine::GameObject*> todo{&root};
  int seen = 0;
  while (!todo.empty()) {
    engine::GameObject* o = todo.back();
    todo.pop_back();
    if (!o->activeSelf() || o->destroyed()) continue;
    for (auto* k : o->transform.children()) todo.push_back(k);
    auto* l = o->getComponent<engine::Label>();
    if (!l || l->text().empty()) continue;
    SDL_Surface* drawn = raster.render(l->text(), {l->fontSize()}, 0);
    EXPECT_NE(drawn, nullptr) << o->name;
    if (!drawn) continue;
    EXPECT_LE(static_cast<float>(drawn->w), l->width() + 2) << o->name << " \"" << l->text() << "\"";
    SDL_FreeSurface(drawn);
    ++seen;
  }
  return seen;
}

class LayoutShapes : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
    game::Vars::reset();
    host_ = std::make_unique<engine::HeadlessHost>();
    game::registerGame();
    host_->engine().setScreenShape(GetParam().w, GetParam().h);
    renderer_ = engine::Renderer::createHeadless(GetParam().w, GetParam().h);
    ASSERT_NE(renderer_, nullptr);
  }
  void TearDown() override {
    renderer_.reset();
    host_.reset();
    game::Vars::reset();
  }
  float width() const { return static_cast<float>(host_->engine().screenWidth()); }
  engine::Texture frame(const std::string& shot = {}) {
    host_->frame();
    renderer_->render(host_->engine());
    renderer_->present();
    if (const char* dir = std::getenv("TESSERA_SHOTS"); dir && !shot.empty())
      renderer_->screenshot(std::filesystem::path(dir) /
                            (shot + "_" + std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h) + ".png"));
    auto px = renderer_->readPixels();
    EXPECT_TRUE(px);
    return px ? std::move(*px) : engine::Texture();
  }
  game::LevelManager& open(int n) {
    testsupport::loadLevelScene(host_->engine(), n);
    frame();
    return *game::Vars::manager.get();
  }
  void expectOnScreenAndApart(const std::vector<Box>& boxes) {
    const float half = width() / 2;
    for (const Box& b : boxes) {
      EXPECT_GE(b.min.x, -half - 0.5f) << b.name;
      EXPECT_LE(b.max.x, half + 0.5f) << b.name;
      EXPECT_GE(b.min.y, -640.5f) << b.name;
      EXPECT_LE(b.max.y, 640.5f) << b.name;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const Box &a = boxes[i], &b = boxes[j];
        const bool overlap = a.min.x < b.max.x - 1 && b.min.x < a.max.x - 1 && a.min.y < b.max.y - 1 && b.min.y < a.max.y - 1;
        EXPECT_FALSE(overlap) << a.name << " and " << b.name;
      }
  }
  // A click on the middle of a control, where the screen shows it.
  void clickOn(engine::GameObject* o) {
    ASSERT_NE(o, nullptr);
    const Box b = boxOf(*o);
    host_->click({(b.min.x + b.max.x) / 2 + width() / 2, (b.min.y + b.max.y) / 2 + 640});
    host_->frames(2);
  }
  // A panel opened: its controls on screen and apart, its dim backdrop over the whole screen so
  // nothing under the panel takes a touch.
  void expectPanelFits(engine::GameObject* p) {
    ASSERT_NE(p, nullptr);
    SCOPED_TRACE(p->name);
    p->setActive(true);
    frame(p->name);
    expectOnScreenAndApart(controls(*p));
    expectCaptionsFit(*p);
    engine::GameObject* dim = p->findChild("dim");
    ASSERT_NE(dim, nullptr);
    const Box d = boxOf(*dim);
    EXPECT_LE(d.min.x, -width() / 2);
    EXPECT_GE(d.max.x, width() / 2);
    EXPECT_LE(d.min.y, -640);
    EXPECT_GE(d.max.y, 640);
    p->setActive(false);
  }
  std::unique_ptr<engine::HeadlessHost> host_;
  std::unique_ptr<engine::Renderer> renderer_;
};

TEST_P(LayoutShapes, TheGameScreenFitsTheShape) {
  // A picture of 23 colours, as the player may import: three pages on a phone.
  engine::Texture pic(23, 30);
  for (int x = 0; x < 23; ++x)
    for (int y = 0; y < 30; ++y)
      pic.setPixel(x, y, {static_cast<float>(x % 5) / 4, static_cast<float>(x / 5) / 4, static_cast<float>((x * 7) % 11) / 10, 1});
  std::string error;
  const auto number = game::OwnPictures(host_->dataDir()).add(pic, error);
  ASSERT_TRUE(number) << error;
  game::LevelManager& m = open(*number);
  frame();
  const engine::Texture shot = frame("level");
  EXPECT_EQ(shot.width(), static_cast<int>(width()));
  engine::GameObject* ui = m.uiPanel.get();
  ASSERT_NE(ui, nullptr);
  std::vector<Box> boxes = controls(*ui);
  ASSERT_GE(boxes.size(), 10u);
  EXPECT_GT(expectCaptionsFit(*ui), 2);  // the gold, the count, the palette's numbers
  if (m.layout.paged) {
    // The palette's other pages wait beside the screen, wholly outside it.
    std::erase_if(boxes, [&](const Box& b) {
      return b.name.rfind("btn_", 0) == 0 && (b.min.x >= width() / 2 || b.max.x <= -width() / 2);
    });
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.name.rfind("btn_", 0) == 0; }), 10);
  }
  expectOnScreenAndApart(boxes);

  // The picture fills its box at the opening zoom, inside the board area, on the screen.
  const game::LevelLayout& l = m.layout;
  const Vec2 box = l.boxMax - l.boxMin;
  const float pw = m.pixelSize * static_cast<float>(game::Vars::img->width());
  const float ph = m.pixelSize * static_cast<float>(game::Vars::img->height());
  EXPECT_TRUE(std::abs(pw - box.x) < 1 || std::abs(ph - box.y) < 1) << "fits one side of its box";
  const Vec2 corner = m.parent->transform.localPosition.xy();
  EXPECT_GE(corner.x, l.areaMin.x - 0.5f);
  EXPECT_LE(corner.x + pw, l.areaMax.x + 0.5f);
  for (const Box& b : boxes) {
    // No control sits on the picture's box (the palette and tools are beside it).
    const bool over = b.min.x < l.boxMax.x && l.boxMin.x < b.max.x && b.min.y < l.boxMax.y && l.boxMin.y < b.max.y;
    if (l.wide) { EXPECT_FALSE(over) << b.name << " over the board"; }
  }
  const float share = box.x * box.y / (width() * 1280);
  if (GetParam().w == 1920 && GetParam().h == 1080) { EXPECT_GE(share, 0.55f); }

  // Every colour at once on a wide screen, drawn where its button is.
  EXPECT_EQ(l.paged, !l.wide);
  const int colours = static_cast<int>(game::Vars::pickColor.size());
  ASSERT_EQ(colours, 23);
  if (l.wide) {
    engine::GameObject* last = m.palette.palletBtns.back().get();
    ASSERT_NE(last, nullptr);
    const Vec2 c = last->transform.worldMatrix().apply({0, 0});
    const engine::Color seen = shot.getPixel(static_cast<int>(c.x + width() / 2), static_cast<int>(c.y + 640 + 25));
    const engine::Color& want = game::Vars::pickColor.back();
    EXPECT_NEAR(seen.r, want.r, 0.08f);
    EXPECT_NEAR(seen.g, want.g, 0.08f);
    EXPECT_NEAR(seen.b, want.b, 0.08f);
  }
  // A click where a colour is drawn chooses it (the last one where every colour shows).
  const std::size_t pick = l.wide ? m.palette.palletBtns.size() - 1 : 1;
  const Vec2 at = m.palette.palletBtns[pick]->transform.worldMatrix().apply({0, 0});
  host_->click({at.x + width() / 2, at.y + 640});
  host_->frames(2);
  EXPECT_EQ(m.selectColor, static_cast<int>(pick));
  // So does a tool's.
  clickOn(m.resetPixelBtn.get());
  EXPECT_EQ(m.selectColor, 100);
  // The open panels are centred and on screen too.
  for (auto* panel : {&m.pausePanel, &m.shopPanel}) expectPanelFits(panel->get());
  // The pause panel's full-screen control asks the host for full screen, as F11 does.
  m.pauseGame();
  frame();
  clickOn(m.pausePanel->findChild("fullscreenBtn"));
  EXPECT_TRUE(host_->engine().fullscreen());
}

TEST_P(LayoutShapes, TheTitleShowsAsManyColumnsAsFit) {
  game::Vars::init();
  ASSERT_TRUE(host_->engine().loadSceneNow("MAIN"));
  auto* sm = host_->engine().findObjectOfType<game::StageManager>();
  ASSERT_NE(sm, nullptr);
  // The first build of the list, a share of each frame: until its loading bar goes.
  for (int i = 0; i < 3000 && sm->imgLoadingObj->activeSelf(); ++i) host_->frame();
  ASSERT_FALSE(sm->imgLoadingObj->activeSelf()) << "the list was never built";
  host_->advance(0.5);  // its buttons settle
  frame("title");
  if (width() >= 2000) { EXPECT_GE(sm->columns, 5); }
  if (width() < 960) { EXPECT_EQ(sm->columns, 2); }
  // The buttons of the group shown: every column inside the screen.
  const float half = width() / 2;
  int shown = 0;
  for (auto& ref : sm->btnObj) {
    engine::GameObject* b = ref.get();
    if (!b || b->transform.localPosition == game::StageManager::kParked) continue;
    ++shown;
    const Vec2 c = b->transform.worldMatrix().apply({0, 0});
    EXPECT_LE(std::abs(c.x) + 140, half) << b->name;
  }
  EXPECT_GT(shown, 0);
  // The corner controls and tabs are on screen and apart.
  engine::GameObject* top = host_->engine().find("Top");
  ASSERT_NE(top, nullptr);
  expectOnScreenAndApart(controls(*top));
  EXPECT_GE(expectCaptionsFit(*top), 3);  // the tabs' counts
  // So does the toolbar's full-screen control, and again it ends full screen.
  clickOn(top->findChild("fullscreenBtn"));
  EXPECT_TRUE(host_->engine().fullscreen());
  clickOn(top->findChild("fullscreenBtn"));
  EXPECT_FALSE(host_->engine().fullscreen());
  // Its panels: centred at their size, on screen, their dim over the whole screen; the continue
  // panel as a finished picture opens it, with Replay and Export under the picture.
  game::Vars::clearLevels[static_cast<std::size_t>(game::Vars::indexOf(1))] = 1;
  sm->showContinue(1);
  for (auto* panel : {&sm->continuePanel, &sm->howtoPanel, &sm->exitPanel}) expectPanelFits(panel->get());
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutShapes, ::testing::ValuesIn(kShapes), [](const auto& shape) {
  return std::to_string(shape.param.w) + "x" + std::to_string(shape.param.h);
});

// A resize re-lays out the game screen the next frame, keeping the cell at the view's centre there.
TEST(LayoutResize, TheBoardKeepsItsViewThroughAResize) {
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  game::Vars::reset();
  engine::HeadlessHost host;
  game::registerGame();
  game::Vars::screenWid = 1;
  game::Vars::init();
  game::Vars::selectLevel = 491;
  ASSERT_TRUE(host.engine().loadSceneNow("LEVEL"));
  host.frames(3);
  game::LevelManager& m = *game::Vars::manager.get();
  // Zoom in and pan a little, then look at which cell is at the view's centre.
  m.cameraSize = 0.4f;
  m.cam->orthographicSize = 0.4f;
  m.parent->transform.localPosition = m.parent->transform.localPosition + engine::Vec3{-30, 20, 0};
  auto centreCell = [&] {
    const Vec2 p = (m.layout.viewCentre * m.cameraSize - m.parent->transform.localPosition.xy()) * (1.f / m.pixelSize);
    return p;
  };
  const Vec2 before = centreCell();
  EXPECT_FALSE(m.layout.wide);
  host.engine().setScreenShape(1920, 1080);
  host.frame();
  EXPECT_TRUE(m.layout.wide) << "laid out again in the next frame";
  const Vec2 after = centreCell();
  EXPECT_NEAR(after.x, before.x, 0.01f);
  EXPECT_NEAR(after.y, before.y, 0.01f);
  EXPECT_FLOAT_EQ(m.cameraSize, 0.4f);
  // And a board at its opening view goes to its new home.
  m.zoomReset();
  host.advance(1);
  host.engine().setScreenShape(720, 1280);
  host.frame();
  EXPECT_NEAR((m.parent->transform.localPosition.xy() - m.homePosition().xy()).length(), 0, 0.5f);
  game::Vars::reset();
}

}  // namespace

// On a touch page every control of the game screen is at least 44 CSS px each way (the usual
// smallest target for a finger), measured as the page shows it: UI units times the CSS px one unit
// takes on a page of that size, as the browser host tells the game.
class TouchTargets : public LayoutShapes {
 protected:
  float cssPerUnit() const { return static_cast<float>(GetParam().h) / 1280.0f; }
  // The game screen's controls on a touch page of this shape.
  std::vector<Box> touchPageControls() {
    engine::Device::setTouchPrimary(true);
    engine::Device::setCssPxPerUnit(cssPerUnit());
    game::LevelManager& m = open(1);
    frame();
    return controls(*m.uiPanel.get());
  }
  void TearDown() override {
    engine::Device::forgetTouchPrimary();
    engine::Device::setCssPxPerUnit(0);
    LayoutShapes::TearDown();
  }
};

TEST_P(TouchTargets, EveryControlTakesAFinger) {
  std::vector<Box> boxes = touchPageControls();
  std::erase_if(boxes, [&](const Box& b) { return b.min.x >= width() / 2 || b.max.x <= -width() / 2; });
  for (const Box& b : boxes) {
    const float w = (b.max.x - b.min.x) * cssPerUnit(), h = (b.max.y - b.min.y) * cssPerUnit();
    EXPECT_GE(std::min(w, h), 44.0f) << b.name << " " << w << "x" << h << " CSS px";
  }
  expectOnScreenAndApart(boxes);
}

const auto kShapeName = [](const auto& shape) { return std::to_string(shape.param.w) + "x" + std::to_string(shape.param.h); };
const Shape kPhones[] = {{390, 844}, {320, 568}};
INSTANTIATE_TEST_SUITE_P(Phones, TouchTargets, ::testing::ValuesIn(kPhones), kShapeName);

// A landscape phone keeps the wide layout ungrown until it has a compact one of its own: grown
// there, the tools would overlap.
class LandscapePhone : public TouchTargets {};

TEST_P(LandscapePhone, KeepsItsControlsApart) { expectOnScreenAndApart(touchPageControls()); }

INSTANTIATE_TEST_SUITE_P(Phones, LandscapePhone, ::testing::Values(Shape{844, 390}), kShapeName);
