// Cached panels, tile detail, presenting and drawing at the output's pixel size, on the software
// renderer.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/gfx/renderer.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/atlas.h"
#include "engine/ui/widget.h"

using engine::Camera;
using engine::Color;
using engine::GameObject;
using engine::Panel;
using engine::Renderer;
using engine::Sprite;
using engine::Texture;
using engine::TileDetail;

namespace {

constexpr Color kBg{0.9f, 0.9f, 0.9f, 1};

// A board camera with a cached panel of side x side tiles of `tile` units at the origin; a tile's
// lower-left corner is at (x * tile, y * tile) in the panel, the panel at `origin`.
class CachedLayerTest : public ::testing::Test {
 protected:
  void make(int side, float tileUnits, engine::Vec2 panelAt, int width = 720, int height = 1280) {
    ASSERT_TRUE(engine::Atlas::main().has("white"));
    renderer = Renderer::createHeadless(width, height);
    ASSERT_NE(renderer, nullptr);
    GameObject* camObj = e().createObject("Board Camera");
    cam = camObj->addComponent<Camera>();
    cam->clearColor = {0, 0, 1, 1};
    board = e().createObject("board", camObj);
    board->transform.localPosition = {panelAt.x, panelAt.y, 0};
    panel = board->addComponent<Panel>();
    panel->cached = true;
    panel->cacheBackground = kBg;
    tile = tileUnits;
    origin = panelAt;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        GameObject* o = e().createObject("cell", board);
        o->transform.localPosition = {x * tile, y * tile, 0};
        auto* s = o->addComponent<Sprite>();
        s->setSpriteName("white");
        s->setPivot(engine::pivot::BottomLeft);
        s->setSize(tile, tile);
        cells.push_back(s);
      }
  }
  engine::Engine& e() { return host.engine(); }
  Sprite* cell(int x, int y, int side) { return cells[static_cast<std::size_t>(y * side + x)]; }
  Texture frame() {
    host.frame();
    renderer->render(e());
    renderer->present();
    auto px = renderer->readPixels();
    EXPECT_TRUE(px.has_value());
    return px ? std::move(*px) : Texture();
  }
  // Logical pixel of a point in the panel (camera size 1, camera at the origin).
  Color at(const Texture& t, float px, float py) const {
    return t.getPixel(static_cast<int>(360 + origin.x + px), static_cast<int>(640 + origin.y + py));
  }
  static int channel(float v) { return static_cast<int>(std::lround(v * 255)); }

  engine::HeadlessHost host;
  std::unique_ptr<Renderer> renderer;
  Camera* cam = nullptr;
  GameObject* board = nullptr;
  Panel* panel = nullptr;
  std::vector<Sprite*> cells;
  float tile = 0;
  engine::Vec2 origin;
};

TEST_F(CachedLayerTest, AChangeRedrawsOnlyItsRectangleWithoutWalkingTheScene) {
  make(100, 5, {-250, -250});
  Texture first = frame();
  EXPECT_EQ(renderer->stats().layersRasterised, 1);
  EXPECT_EQ(channel(at(first, 12, 12).r), 255) << "cells drawn in the layer";
  EXPECT_EQ(channel(at(first, -20, 12).b), 255) << "the clear colour around the layer";

  frame();
  EXPECT_TRUE(renderer->stats().reusedFrame);
  EXPECT_FALSE(renderer->stats().presented) << "a still frame presents nothing";

  cell(2, 2, 100)->setColor({1, 0, 0, 1});
  Texture painted = frame();
  const auto& st = renderer->stats();
  EXPECT_FALSE(st.walked) << "the change log named the one change";
  EXPECT_TRUE(st.partial);
  EXPECT_TRUE(st.presented);
  EXPECT_EQ(st.widgetsRebuilt, 1);
  EXPECT_EQ(st.layersRasterised, 0);
  EXPECT_LE(st.layerItemsDrawn, 9) << "the cell and the neighbours its rectangle touches";
  EXPECT_EQ(channel(at(painted, 12, 12).g), 0) << "the painted cell is red";
  EXPECT_EQ(channel(at(painted, 17, 12).g), 255) << "its neighbour is still white";
}

TEST_F(CachedLayerTest, PanMovesTheDrawnLayerAndZoomDrawsItAgainOnceSettled) {
  make(20, 10, {-100, -100});
  cell(0, 0, 20)->setColor({1, 0, 0, 1});
  frame();
  board->transform.localPosition = {-60, -100, 0};
  origin = {-60, -100};
  Texture panned = frame();
  EXPECT_EQ(renderer->stats().layersRasterised, 0) << "a pan moves the texture";
  EXPECT_EQ(channel(at(panned, 5, 5).g), 0) << "the red cell moved with the board";

  cam->orthographicSize = 0.5f;
  frame();
  EXPECT_EQ(renderer->stats().layersRasterised, 0) << "while zooming the texture is scaled";
  EXPECT_TRUE(renderer->wantsFrame()) << "it still owes a sharp picture";
  // Once the zoom stands still it is drawn again at the new size a band a frame, the scaled one
  // shown meanwhile: one new raster in all, within four frames, none drawing the layer whole.
  int rasters = 0, frames = 0, most = 0;
  Texture settled;
  while (renderer->wantsFrame() && frames < 20) {
    settled = frame();
    ++frames;
    rasters += renderer->stats().layersRasterised;
    most = std::max(most, renderer->stats().layerItemsDrawn);
  }
  EXPECT_EQ(rasters, 1) << "drawn again at the new size once the zoom stood still";
  EXPECT_LE(frames, 4);
  EXPECT_LE(most, 20 * 20 / 2) << "no frame draws the layer whole (a band and the rows it touches)";
  EXPECT_FALSE(renderer->wantsFrame());
  // Zoomed two times about the camera: panel point p lands at 2 * (origin + p).
  const Color red = settled.getPixel(static_cast<int>(360 + 2 * (-60 + 5)), static_cast<int>(640 + 2 * (-100 + 5)));
  EXPECT_EQ(channel(red.g), 0);
}

// A cell painted while the settled zoom is being drawn again, in a band already drawn and in one
// still to come, shows in the finished picture, which is the layer drawn whole afresh.
TEST_F(CachedLayerTest, APaintWhileTheSettledZoomIsDrawnAgainShowsInTheNewPicture) {
  make(20, 10, {-100, -100});
  frame();
  cam->orthographicSize = 0.5f;
  frame();
  frame();  // the zoom stands still: the first band
  ASSERT_TRUE(renderer->wantsFrame());
  cell(0, 19, 20)->setColor({1, 0, 0, 1});
  cell(19, 0, 20)->setColor({0, 1, 0, 1});
  Texture last;
  for (int i = 0; i < 20 && renderer->wantsFrame(); ++i) last = frame();
  last = frame();
  auto fresh = Renderer::createHeadless(720, 1280);
  fresh->render(e());
  auto expected = fresh->readPixels();
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(last.bytes(), expected->bytes());
}

// A board far bigger than the screen keeps only the view and a margin drawn. A pan past that
// keeps what was drawn and draws just what comes into view: each frame matches a renderer that
// draws the whole layer afresh, and no frame draws the layer whole.
TEST_F(CachedLayerTest, APanBeyondWhatWasDrawnKeepsItAndDrawsOnlyWhatComesIntoView) {
  constexpr int kSide = 200;
  make(kSide, 10, {-1000, -1000});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      cell(x, y, kSide)->setColor({static_cast<float>((x * 37 + y * 11) % 7) / 6.f, static_cast<float>(x % 5) / 4.f,
                                   static_cast<float>(y % 3) / 2.f, 1});
  frame();
  ASSERT_EQ(renderer->stats().layersRasterised, 1);
  int strips = 0;
  engine::Vec2 at = origin;
  for (int step = 0; step < 12; ++step) {
    at = {at.x + 97, at.y - 61};  // not whole tiles, both axes
    board->transform.localPosition = {at.x, at.y, 0};
    Texture panned = frame();
    const auto& st = renderer->stats();
    EXPECT_EQ(st.layersRasterised, 0) << "step " << step;
    strips += st.layerItemsDrawn > 0 ? 1 : 0;
    auto fresh = Renderer::createHeadless(720, 1280);
    fresh->render(e());
    auto expected = fresh->readPixels();
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(panned.bytes(), expected->bytes()) << "step " << step << " differs from the layer drawn whole";
  }
  EXPECT_GE(strips, 3) << "the pan left what was drawn several times";
}

TEST_F(CachedLayerTest, NumbersShowOnlyWhereTheyCanBeReadAndFarTilesShowTheirFarColour) {
  // A tile with a dark number on white, seen from far as mid grey.
  TileDetail d;
  d.number = "8";
  d.ink = {0, 0, 0, 1};
  d.farColor = {0.5f, 0.5f, 0.5f, 1};
  struct Case {
    float tile;
    bool number;
    bool far;
  };
  const Case cases[] = {{40, true, false}, {8, false, true}};
  // Two boards side by side on one camera: near tiles on the left, far ones on the right.
  make(3, 40, {-300, -60});
  GameObject* farBoard = e().createObject("far board", &cam->gameObject());
  farBoard->transform.localPosition = {100, -12, 0};
  auto* fp = farBoard->addComponent<Panel>();
  fp->cached = true;
  fp->cacheBackground = kBg;
  std::vector<Sprite*> farCells;
  for (int i = 0; i < 9; ++i) {
    GameObject* o = e().createObject("far cell", farBoard);
    o->transform.localPosition = {(i % 3) * 8.0f, (i / 3) * 8.0f, 0};
    auto* s = o->addComponent<Sprite>();
    s->setSpriteName("white");
    s->setPivot(engine::pivot::BottomLeft);
    s->setSize(8, 8);
    farCells.push_back(s);
  }
  for (Sprite* s : cells) s->setDetail(d);
  for (Sprite* s : farCells) s->setDetail(d);
  Texture t = frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tile);
    const engine::Vec2 o = c.far ? engine::Vec2{100, -12} : engine::Vec2{-300, -60};
    auto pixel = [&](float x, float y) { return t.getPixel(static_cast<int>(360 + o.x + x), static_cast<int>(640 + o.y + y)); };
    // Inside the middle tile, away from any digit stroke (near its corner).
    const Color corner = pixel(c.tile + 1.5f, 2 * c.tile - 1.5f);
    int darkest = 255;
    for (float y = c.tile; y < 2 * c.tile; y += 1) darkest = std::min(darkest, channel(pixel(1.5f * c.tile, y).r));
    if (c.far) {
      EXPECT_NEAR(channel(corner.r), 128, 3) << "the far colour";
      EXPECT_NEAR(darkest, 128, 3) << "and no number";
    } else {
      EXPECT_EQ(channel(corner.r), 255) << "the tile's own colour near";
      EXPECT_LT(darkest, 60) << "the number is drawn";
    }
  }
}

TEST_F(CachedLayerTest, DrawsAtTheOutputPixelSize) {
  make(4, 50, {-100, -100}, 1440, 2560);
  EXPECT_FLOAT_EQ(renderer->pixelScale(), 2);
  cell(0, 0, 4)->setColor({1, 0, 0, 1});
  frame();
  auto native = renderer->readNativePixels();
  ASSERT_TRUE(native);
  ASSERT_EQ(native->width(), 1440);
  ASSERT_EQ(native->height(), 2560);
  // Panel (0..50) of the red cell is at logical x 260..310, real pixels 520..620.
  auto px = [&](int x, int y) { return channel(native->getPixel(x, y).g); };
  EXPECT_EQ(px(525, 2 * 545), 0) << "inside the red cell";
  EXPECT_EQ(px(515, 2 * 545), 0) << "the clear colour (blue) left of the board";
  EXPECT_EQ(channel(native->getPixel(515, 2 * 545).b), 255);
  EXPECT_EQ(px(625, 2 * 545), 255) << "the white neighbour";
}

}  // namespace

namespace {

TEST_F(CachedLayerTest, NewPixelsOfAPictureInTheLayerAreDrawn) {
  make(2, 20, {-20, -20});
  auto tex = std::make_shared<Texture>(1, 1);
  tex->setPixel(0, 0, {0, 1, 0, 1});
  GameObject* pic = e().createObject("picture", board);
  pic->transform.localPosition = {100, 0, 0};
  auto* tw = pic->addComponent<engine::TextureWidget>();
  tw->setTexture(tex);
  tw->setPivot(engine::pivot::BottomLeft);
  tw->setSize(20, 20);
  Texture before = frame();
  EXPECT_EQ(channel(at(before, 110, 10).g), 255);
  tex->setPixel(0, 0, {1, 0, 0, 1});
  tex->apply();
  Texture after = frame();
  EXPECT_EQ(channel(at(after, 110, 10).r), 255) << "the layer drew the picture's new pixels";
  EXPECT_EQ(channel(at(after, 110, 10).g), 0);
}

}  // namespace

namespace {

TEST_F(CachedLayerTest, AnOutlineMarksATileNearAndFar) {
  // 40 and 5 unit tiles: the frame shows at both, inside the tile's edge, and leaves its middle.
  for (const float units : {40.0f, 5.0f}) {
    SCOPED_TRACE(units);
    cells.clear();
    renderer.reset();
    if (board) e().destroy(&cam->gameObject());
    host.frame();
    make(3, units, {-1.5f * units, -1.5f * units});
    TileDetail d;
    d.outline = {1, 0, 0, 1};
    cell(1, 1, 3)->setDetail(d);
    Texture t = frame();
    const Color edge = at(t, units + 0.5f, 1.5f * units);
    const Color middle = at(t, 1.5f * units, 1.5f * units);
    const Color neighbour = at(t, 0.5f * units, 1.5f * units);
    EXPECT_EQ(channel(edge.r), 255);
    EXPECT_EQ(channel(edge.g), 0) << "the frame on the tile's left edge";
    EXPECT_EQ(channel(middle.g), 255) << "its middle keeps the tile's colour";
    EXPECT_EQ(channel(neighbour.g), 255) << "a tile without an outline has none";
  }
}

}  // namespace

namespace {

TEST_F(CachedLayerTest, InvalidateDrawsEverythingAgainLayersIncluded) {
  make(4, 20, {-40, -40});
  frame();
  frame();
  ASSERT_TRUE(renderer->stats().reusedFrame);
  renderer->invalidate();
  Texture t = frame();
  EXPECT_FALSE(renderer->stats().reusedFrame);
  EXPECT_TRUE(renderer->stats().presented);
  EXPECT_EQ(renderer->stats().layersRasterised, 1) << "a lost device loses the layer's texture too";
  EXPECT_EQ(channel(at(t, 10, 10).r), 255);
}

}  // namespace
