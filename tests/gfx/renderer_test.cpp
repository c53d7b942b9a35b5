/*
 * Draws small scenes without a window and judges them in two ways: by colours read back at chosen
 * points, and by the renderer's counters, which tell how much work a frame took. In most tests the
 * fixture supplies one UI camera, boxes are hung under it, and each frame runs the engine, renders
 * and reads the pixels back. The counters describe the latest render, so they are checked before
 * the next frame. The last test builds its own engine and renderer for each case, because it needs
 * other output sizes.
 */
#include "engine/gfx/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/gfx/png.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/atlas.h"
#include "engine/ui/widget.h"

using engine::Camera;
using engine::Color;
using engine::GameObject;
using engine::HeadlessHost;
using engine::Label;
using engine::Panel;
using engine::Renderer;
using engine::Sprite;
using engine::Texture;
using engine::TextureWidget;
using engine::Vec3;

namespace {

// A UI camera at the origin: unit (x, y) lands on logical pixel (360 + x, 640 + y).
class RendererTest : public ::testing::Test {
 protected:
  // Boxes are drawn with the "white" sprite, so without it the colour checks would fail for a
  // reason that has nothing to do with the renderer.
  void SetUp() override {
    ASSERT_TRUE(engine::Atlas::main().has("white")) << "the atlas needs its plain white sprite";
    renderer = Renderer::createHeadless();
    ASSERT_NE(renderer, nullptr);
    ui = e().createObject("UI Root");
    auto* cam = ui->addComponent<Camera>();
    // Leaves room below for a test to add a camera that draws before this one.
    cam->depth = 10;
  }
  engine::Engine& e() { return host.engine(); }

  // Makes a plain box centred on (x, y) in its parent's units. White times the tint is the tint
  // itself, so `c` is the colour expected on screen. The object belongs to the engine; the
  // returned pointer is good only until that object is destroyed.
  Sprite* box(GameObject* parent, const char* name, float x, float y, float w, float h, Color c, int depth = 0) {
    GameObject* o = e().createObject(name, parent);
    o->transform.localPosition = {x, y, 0};
    auto* s = o->addComponent<Sprite>();
    s->setSpriteName("white");
    s->setSize(w, h);
    s->setColor(c);
    s->setDepth(depth);
    return s;
  }
  // The engine's frame comes first, so the render sees the changes a test has just made. A failed
  // read-back is recorded and yields an empty texture.
  Texture frame() {
    host.frame();
    renderer->render(e());
    auto px = renderer->readPixels();
    EXPECT_TRUE(px.has_value());
    return px ? std::move(*px) : Texture();
  }
  // The colour at a UI unit position, as 0..255 channels.
  static void expectColor(const Texture& t, float ux, float uy, int r, int g, int b, const char* what) {
    // Row 0 is the bottom, so y grows upwards as in the scene: unit (-200, 300) is pixel (160,
    // 940). The tolerance of 3 absorbs rounding, such as 127.5 for half white.
    Color c = t.getPixel(static_cast<int>(360 + ux), static_cast<int>(640 + uy));
    EXPECT_NEAR(c.r * 255, r, 3) << what;
    EXPECT_NEAR(c.g * 255, g, 3) << what;
    EXPECT_NEAR(c.b * 255, b, 3) << what;
  }

  // Declared before the renderer, so it is destroyed after it and the engine outlives whatever the
  // renderer may still refer to.
  HeadlessHost host;
  std::unique_ptr<Renderer> renderer;
  GameObject* ui = nullptr;
};

// Puts many features into one frame, spaced apart so that each sample point is touched by one of
// them. A failure then points to its feature through the message.
TEST_F(RendererTest, ScreenshotShowsTintDepthClipTextureAndText) {
  box(ui, "tinted", -200, 300, 100, 100, {1, 0, 0});
  // Created first but deeper: the blue one must cover the green one.
  box(ui, "top", 200, 300, 100, 100, {0, 0, 1}, 5);
  // Reaches 80 units from the centre against 50 for the blue box, so a point 70 to the right shows
  // green alone.
  box(ui, "bottom", 200, 300, 160, 160, {0, 1, 0}, 1);

  GameObject* view = e().createObject("Scroll View", ui);
  view->transform.localPosition = {0, -300, 0};
  auto* panel = view->addComponent<Panel>();
  panel->depth = 2;
  panel->clipping = true;
  // The clip is in the panel's own units: around (0, -300) it keeps y from -400 to -200. The
  // "outside" box covers y from -125 to -75 and must vanish completely.
  panel->clipMin = {-100, -100};
  panel->clipMax = {100, 100};
  box(view, "inside", 0, 0, 50, 50, {1, 0, 1});
  box(view, "outside", 0, 200, 50, 50, {1, 1, 0});

  auto tex = std::make_shared<Texture>(2, 2);
  // Stretched to 100 units, each of the four pixels covers 50, and the samples 25 from the centre
  // fall on the middle of a pixel, where smoothing mixes in no neighbour.
  tex->setPixel(0, 0, {0, 1, 1, 1});  // bottom-left
  tex->setPixel(1, 1, {1, 0.5f, 0, 1});  // top-right
  tex->setPixel(1, 0, {1, 1, 1, 1});
  tex->setPixel(0, 1, {1, 1, 1, 1});
  GameObject* pic = e().createObject("picture", ui);
  pic->transform.localPosition = {-200, -300, 0};
  auto* tw = pic->addComponent<TextureWidget>();
  tw->setTexture(tex);
  tw->setSize(100, 100);

  GameObject* faded = e().createObject("faded", ui);
  faded->transform.localPosition = {200, -300, 0};
  // Half white over the black background gives about 128.
  faded->addComponent<Panel>()->alpha = 0.5f;
  box(faded, "half", 0, 0, 60, 60, {1, 1, 1});

  GameObject* text = e().createObject("label", ui);
  text->transform.localPosition = {0, 500, 0};
  auto* label = text->addComponent<Label>();
  // Around (0, 500) this covers pixels x 60 to 660 and y 1100 to 1180, the area counted below. The
  // second count takes a strip 20 pixels above it.
  label->setSize(600, 80);
  label->setFontSize(48);
  label->setText("Tessera 안녕 こんにちは");

  Texture shot = frame();
  ASSERT_EQ(shot.width(), 720);
  ASSERT_EQ(shot.height(), 1280);
  expectColor(shot, -200, 300, 255, 0, 0, "tint at the sprite's centre");
  expectColor(shot, 200, 300, 0, 0, 255, "higher depth on top");
  expectColor(shot, 200 + 70, 300, 0, 255, 0, "lower depth still shows around it");
  expectColor(shot, 0, -300, 255, 0, 255, "inside the clip");
  expectColor(shot, 0, -100, 0, 0, 0, "outside the clip is hidden");
  expectColor(shot, -200 - 25, -300 - 25, 0, 255, 255, "texture bottom-left pixel");
  expectColor(shot, -200 + 25, -300 + 25, 255, 128, 0, "texture top-right pixel");
  expectColor(shot, 200, -300, 128, 128, 128, "panel alpha halves the sprite");
  expectColor(shot, 0, 0, 0, 0, 0, "background");

  // Glyph shapes depend on the font, so lit pixels are counted instead of comparing single points.
  int lit = 0, litOutside = 0;
  for (int y = 640 + 460; y < 640 + 540; ++y)
    for (int x = 60; x < 660; ++x) lit += shot.getPixel(x, y).r > 0.5f;
  for (int y = 640 + 560; y < 640 + 600; ++y)
    for (int x = 60; x < 660; ++x) litOutside += shot.getPixel(x, y).r > 0.5f;
  EXPECT_GT(lit, 300) << "the label draws glyphs";
  EXPECT_EQ(litOutside, 0) << "the label stays in its rectangle";

  // Korean and Japanese glyphs come from the fallback font: their half of the label is lit too.
  int litRight = 0;
  for (int y = 640 + 460; y < 640 + 540; ++y)
    for (int x = 400; x < 660; ++x) litRight += shot.getPixel(x, y).r > 0.5f;
  EXPECT_GT(litRight, 100);

  // The same frame written as a PNG decodes to the same pixels.
  auto file = std::filesystem::temp_directory_path() / ("tessera-shot-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(renderer->screenshot(file));
  auto back = engine::loadPngFile(file);
  // Removed before the result is checked, so a failed decode leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_TRUE(back.has_value());
  // Pixel (160, 940) is the centre of the red box.
  EXPECT_EQ(back->getPixel(160, 940), shot.getPixel(160, 940));
}

// Covers partly filled sprites, rotation and changed texture pixels. The boxes lie in one row, the
// bar below it and the picture above.
TEST_F(RendererTest, FillsRotationAndTextureUpdates) {
  struct Case {
    Sprite::FillDirection dir;
    float amount;
    float onX, onY, offX, offY;  // offsets from the centre: lit and dark
  };
  // Horizontal fills from the left and vertical from the bottom. Radial runs clockwise from the
  // top: a quarter lights the upper right, and three quarters leave only the upper left dark.
  const Case cases[] = {
      {Sprite::FillDirection::Horizontal, 0.5f, -20, 0, 20, 0},
      {Sprite::FillDirection::Vertical, 0.5f, 0, -20, 0, 20},
      {Sprite::FillDirection::Radial360, 0.25f, 20, 20, -20, 20},
      {Sprite::FillDirection::Radial360, 0.75f, -20, -20, -20, 20},
  };
  // Steps of 160 leave 60 units between boxes 100 wide; the loop after the frame must repeat the
  // same steps to find them again.
  float x = -250;
  for (const auto& c : cases) {
    Sprite* s = box(ui, "fill", x, 0, 100, 100, {1, 1, 1});
    s->setType(Sprite::Type::Filled);
    s->setFillDirection(c.dir);
    s->setFillAmount(c.amount);
    x += 160;
  }
  // Turned by 90 degrees the bar covers y from -500 to -300 and only 10 units either side of x =
  // 0, so (0, -320) is lit and (80, -400) is dark.
  Sprite* turned = box(ui, "turned", 0, -400, 200, 20, {1, 1, 1});
  turned->gameObject().transform.localRotation = 90;

  auto tex = std::make_shared<Texture>(1, 1);
  tex->setPixel(0, 0, {1, 0, 0, 1});
  GameObject* pic = e().createObject("picture", ui);
  pic->transform.localPosition = {0, 400, 0};
  auto* tw = pic->addComponent<TextureWidget>();
  tw->setTexture(tex);
  tw->setSize(40, 40);

  Texture shot = frame();
  x = -250;
  for (const auto& c : cases) {
    expectColor(shot, x + c.onX, c.onY, 255, 255, 255, "filled part");
    expectColor(shot, x + c.offX, c.offY, 0, 0, 0, "unfilled part");
    x += 160;
  }
  expectColor(shot, 0, -400 + 80, 255, 255, 255, "rotated bar stands upright");
  expectColor(shot, 80, -400, 0, 0, 0, "rotated bar no longer lies flat");
  expectColor(shot, 0, 400, 255, 0, 0, "texture before the change");

  // Writing a pixel changes the texture's own memory; apply() is what tells the renderer to take
  // the new pixels.
  tex->setPixel(0, 0, {0, 0, 1, 1});
  tex->apply();
  shot = frame();
  expectColor(shot, 0, 400, 0, 0, 255, "texture re-uploaded after apply()");
  EXPECT_EQ(renderer->stats().widgetsRebuilt, 0) << "new pixels need no new geometry";
}

// Follows one grid of 100 cells through a series of changes. Each step relies on the frame before
// it having settled, so the order of the steps matters.
TEST_F(RendererTest, StillFramesRebuildNothingAndChangesRebuildOnlyTheirWidget) {
  GameObject* board = e().createObject("board", ui);
  board->addComponent<Panel>()->depth = 1;
  std::vector<Sprite*> cells;
  for (int i = 0; i < 100; ++i)
    cells.push_back(box(board, "cell", -300 + (i % 10) * 60.0f, -300 + (i / 10) * 60.0f, 50, 50, {1, 1, 1}));

  frame();
  // The first frame has to build each cell's geometry; this is the base the later counts are
  // compared with.
  EXPECT_EQ(renderer->stats().widgetsRebuilt, 100);
  EXPECT_EQ(renderer->stats().widgetsDrawn, 100);
  EXPECT_EQ(renderer->stats().batchesDrawn, 1) << "one atlas page, one batch";

  frame();
  EXPECT_EQ(renderer->stats().widgetsRebuilt, 0) << "a still frame";

  // Index 42 is column 2, row 4, centred at (-180, -60).
  cells[42]->setColor({1, 0, 0});
  Texture shot = frame();
  EXPECT_EQ(renderer->stats().widgetsRebuilt, 1);
  expectColor(shot, -300 + 2 * 60, -300 + 4 * 60, 255, 0, 0, "the changed cell");
  expectColor(shot, -300 + 3 * 60, -300 + 4 * 60, 255, 255, 255, "its neighbour");

  // Index 7 leaves the bottom row for a free place above the grid, whose top edge is at 265.
  cells[7]->gameObject().transform.localPosition = {0, 500, 0};
  shot = frame();
  EXPECT_EQ(renderer->stats().widgetsRebuilt, 1) << "a moved object";
  expectColor(shot, 0, 500, 255, 255, 255, "drawn where it moved");

  // Moving the whole panel costs no rebuild: its matrix applies when drawing.
  board->transform.localPosition = {10, 0, 0};
  shot = frame();
  EXPECT_EQ(renderer->stats().widgetsRebuilt, 0);
  // The cell's right edge moves from -155 to -145. The sample at -148 was in the gap before, so it
  // is red only if the panel really moved.
  expectColor(shot, -300 + 2 * 60 + 10 + 22, -300 + 4 * 60, 255, 0, 0, "panel moved right by 10");

  // Cells outside the screen are culled.
  board->transform.localPosition = {400, 0, 0};
  // Shifted by 400, the first five columns are still in view, the fifth only partly (315 to 365
  // against a screen edge at 360). Geometry is kept for the culled cells, hence no rebuild.
  frame();
  EXPECT_EQ(renderer->stats().widgetsRebuilt, 0);
  EXPECT_LT(renderer->stats().widgetsDrawn, 100);
  EXPECT_GT(renderer->stats().widgetsDrawn, 0);

  // Hidden and destroyed widgets leave the batch.
  cells[0]->gameObject().setActive(false);
  // cells[1] must not be used after this.
  e().destroy(&cells[1]->gameObject());
  // Back in view first, so that the missing two are the hidden and the destroyed cell and not
  // culled ones.
  board->transform.localPosition = {0, 0, 0};
  frame();
  EXPECT_EQ(renderer->stats().widgetsDrawn, 98);
}

// A frame may show the previous picture again only if nothing visible changed. The test tries both
// sides of that rule: changes that must not cause drawing and changes that must.
TEST_F(RendererTest, AStillScreenShowsItsLastPictureAgain) {
  Sprite* blue = box(ui, "blue", 0, 0, 100, 100, {0, 0, 1});
  GameObject* spinner = &box(ui, "spinner", 200, 0, 50, 50, {1, 0, 0})->gameObject();
  // Hidden before the first frame, so the renderer has not drawn it yet.
  spinner->setActive(false);
  frame();
  EXPECT_FALSE(renderer->stats().reusedFrame);

  Texture still = frame();
  EXPECT_TRUE(renderer->stats().reusedFrame);
  expectColor(still, 0, 0, 0, 0, 255, "the reused picture");

  // The object does change, but it is inactive, so the picture must still be reused.
  spinner->transform.localRotation -= 30.0f;
  frame();
  EXPECT_TRUE(renderer->stats().reusedFrame) << "a change to nothing drawn draws nothing new";

  blue->gameObject().transform.localPosition = {0, 300, 0};
  Texture moved = frame();
  EXPECT_FALSE(renderer->stats().reusedFrame);
  expectColor(moved, 0, 300, 0, 0, 255, "drawn where it moved");
  // The old place must be cleared as well, not just the new one drawn.
  expectColor(moved, 0, 0, 0, 0, 0, "and gone from where it was");

  spinner->setActive(true);
  Texture shown = frame();
  EXPECT_FALSE(renderer->stats().reusedFrame);
  // Its centre is sampled, which the rotation made while hidden does not move.
  expectColor(shown, 200, 0, 255, 0, 0, "a widget that appears");
}

TEST_F(RendererTest, CamerasDrawInDepthOrderAndZoom) {
  // A second camera with lower depth draws first, so the UI camera's sprite covers it.
  GameObject* boardCam = e().createObject("Board Camera");
  // Far beyond the 360 units the UI camera sees to each side, so the green box can reach the
  // screen only through its own camera.
  boardCam->transform.localPosition = {1000, 0, 0};
  auto* cam = boardCam->addComponent<Camera>();
  cam->depth = 0;
  // Half the size shows half as much: the box's 50 units from centre to edge become 100 pixels, so
  // 90 is green and 110 is not.
  cam->orthographicSize = 0.5f;  // zoomed in two times
  box(boardCam, "big", 0, 0, 100, 100, {0, 1, 0});
  box(ui, "ui", 0, 0, 40, 40, {1, 0, 0});
  Texture shot = frame();
  expectColor(shot, 0, 0, 255, 0, 0, "UI camera on top");
  expectColor(shot, 90, 0, 0, 255, 0, "board sprite doubled in size");
  expectColor(shot, 0, 110, 0, 0, 0, "but not more");
}

// A sliced sprite at a fraction of a pixel, at the window's scale and at 1.5 times it: its slices
// meet without a gap (the software renderer once left a line of the backdrop between them).
TEST_F(RendererTest, ASlicedSpriteAtAFractionOfAPixelHasNoSeams) {
  struct Case {
    int w, h;
    float x, y, size;
  };
  // The sizes give scales of 1, 1.5 and about 1.054, so slice edges fall on different fractions of
  // a pixel.
  for (Case c : {Case{720, 1280, 0.3f, 0.6f, 280.4f}, Case{720, 1280, 0.5f, 0.5f, 251.6f},
                 Case{1080, 1920, 0.2f, 0.7f, 280}, Case{1080, 1920, 0.5f, 0.25f, 199.5f}, Case{759, 1350, -150, 0, 280}, Case{759, 1350, 150, 0, 280}}) {
    // The output size is fixed when a renderer is created, so each case gets its own renderer and
    // scene.
    HeadlessHost h;
    auto r = Renderer::createHeadless(c.w, c.h);
    GameObject* root = h.engine().createObject("UI Root");
    root->addComponent<Camera>();
    GameObject* back = h.engine().createObject("back", root);
    auto* b = back->addComponent<Sprite>();
    b->setSpriteName("white");
    b->setSize(720, 1280);
    // Pure blue behind the button, so a gap between slices shows as a jump in both red and blue.
    b->setColor({0, 0, 1, 1});
    // In a clipping panel, as the title's list is.
    GameObject* list = h.engine().createObject("list", root);
    auto* panel = list->addComponent<Panel>();
    panel->depth = 1;
    panel->clipping = true;
    // The clip edges are fractional too, and lie well outside the button in each case.
    panel->clipMin = engine::Vec2{-300.3f, -500.7f};
    panel->clipMax = engine::Vec2{300.3f, 400.2f};
    GameObject* o = h.engine().createObject("button", list);
    o->transform.localPosition = {c.x, c.y, 0};
    auto* s = o->addComponent<Sprite>();
    s->setSpriteName("level_button_bg");
    s->setType(Sprite::Type::Sliced);
    s->setSize(c.size, c.size);
    s->setDepth(1);
    h.frame();
    r->render(h.engine());
    // Reads the output's own pixels, so a gap one pixel wide is seen as it was drawn.
    auto px = r->readNativePixels();
    ASSERT_TRUE(px.has_value());
    // Output pixels per unit: 1080 / 720 is 1.5.
    const float k = static_cast<float>(c.w) / 720;
    auto pxAt = [&](float ux, float uy) {
      return px->getPixel(static_cast<int>(c.w / 2 + k * ux), static_cast<int>(c.h / 2 + k * uy));
    };
    const Color inside = pxAt(c.x, c.y);
    // The centre is the reference for the comparisons below. Were it the backdrop, a button that
    // was never drawn would pass.
    ASSERT_GT(inside.r, 0.8f) << "the button's face, not the backdrop";
    // Allows about 5 of 255 levels, enough for slight shading but far less than a line of
    // backdrop.
    auto differs = [&](const Color& p) { return std::fabs(p.b - inside.b) > 0.02f || std::fabs(p.r - inside.r) > 0.02f; };
    // Across the middle, edge to edge but for the outline, and down the middle but for the shadow:
    // every slice boundary is crossed.
    int off = 0;
    const float half = c.size / 2;
    // Each step is one output pixel, 2/3 of a unit at scale 1.5, so a line one pixel wide cannot
    // slip between two samples.
    for (float u = -half + 6; u <= half - 6; u += 1 / k) {
      off += differs(pxAt(c.x + u, c.y)) ? 1 : 0;
      // Here u runs upwards, so the first 14 units skipped are at the bottom, where the shadow is.
      if (u > -half + 20) off += differs(pxAt(c.x, c.y + u)) ? 1 : 0;
    }
    EXPECT_EQ(off, 0) << c.w << "x" << c.h << " at " << c.x << "," << c.y << " size " << c.size;
  }
}

}  // namespace
