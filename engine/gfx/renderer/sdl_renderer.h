#pragma once
// The inside of the SDL renderer, shared by its rooms (engine code outside engine/gfx/renderer uses
// renderer.h only): the records it keeps per texture, per panel, per cached layer and per frame, and
// the SdlRenderer class itself. Its methods live by what they own:
//   scene_walk.cpp   the frame size, the scene walk, drawing the frame
//   change_log.cpp   the change log's fast path: what it names placed again without a walk
//   panels.cpp       plain panels: batches by texture, widget geometry (sprites, labels, pictures)
//   textures.cpp     SDL textures for pictures and atlas pages, label images, eviction, read-back
//   layers.cpp       cached layers (Panel::cached): rasterise, slide, redraw rectangles, compose
//   digit_atlas.cpp  the digits of the board's numbers, one atlas per pixel size
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/text_raster.h"
#include "engine/ui/widget.h"

namespace engine::rendering {

constexpr int kLogicalW = 720, kLogicalH = 1280;

// Tile detail by the tile's height in real pixels: the number is left out below kNumberFrom and
// fully shown from kNumberFull, a short step so that no size shows a faint grey number; the
// hairline fades in between kLineFrom and kLineFull.
constexpr float kNumberFrom = 12, kNumberFull = 14;
constexpr float kLineFrom = 6, kLineFull = 10;
// The number's digits are this high, as a share of the tile, and at most this wide.
constexpr float kDigitHeight = 0.56f, kNumberWidth = 0.84f;
// Plain rectangles at least this many frame pixels big are drawn as fills.
constexpr float kFillArea = 64 * 64;

// One SDL texture: an atlas page, a texture widget's picture or a label's rendered text.
struct TexRecord {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  std::uint64_t version = 0;
  bool pointFilter = true;
  std::weak_ptr<Texture> source;  // empty for text
  std::uint64_t lastUsed = 0;
  TexRecord() = default;
  TexRecord(const TexRecord&) = delete;
  TexRecord& operator=(const TexRecord&) = delete;
  ~TexRecord() {
    if (tex) SDL_DestroyTexture(tex);
  }
};

inline bool sameAffine(const Affine2& x, const Affine2& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// The same scale and turn, whatever the translation (to float rounding).
inline bool sameLinear(const Affine2& x, const Affine2& y) {
  return std::fabs(x.a - y.a) <= 1e-5f * std::fabs(x.a) && std::fabs(x.d - y.d) <= 1e-5f * std::fabs(x.d) &&
         std::fabs(x.b - y.b) < 1e-6f && std::fabs(x.c - y.c) < 1e-6f;
}

inline SDL_Color toColor(const Color& c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

inline Color mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct FRect {
  float x0, y0, x1, y1;
  bool operator==(const FRect&) const = default;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool overlaps(const FRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool contains(const FRect& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
  FRect united(const FRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  FRect intersected(const FRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  float area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
};
constexpr FRect kNoRect{0, 0, 0, 0};

// The bounding rectangle of r mapped by m.
inline FRect mapRect(const Affine2& m, const FRect& r) {
  const Vec2 q[4] = {m.apply({r.x0, r.y0}), m.apply({r.x1, r.y0}), m.apply({r.x1, r.y1}), m.apply({r.x0, r.y1})};
  FRect out{q[0].x, q[0].y, q[0].x, q[0].y};
  for (const Vec2& v : q) {
    out.x0 = std::min(out.x0, v.x);
    out.y0 = std::min(out.y0, v.y);
    out.x1 = std::max(out.x1, v.x);
    out.y1 = std::max(out.y1, v.y);
  }
  return out;
}

// Whole pixels covering r, one more on each side.
inline FRect padToPixels(const FRect& r) {
  return {std::floor(r.x0) - 1, std::floor(r.y0) - 1, std::ceil(r.x1) + 1, std::ceil(r.y1) + 1};
}

inline SDL_Rect toSdlRect(const FRect& r) {
  const int x0 = static_cast<int>(std::floor(r.x0)), y0 = static_cast<int>(std::floor(r.y0));
  return {x0, y0, static_cast<int>(std::ceil(r.x1)) - x0, static_cast<int>(std::ceil(r.y1)) - y0};
}

// A widget's quads in its panel's space, and where they sit in the panel's batches.
struct Entry {
  std::uint64_t version = 0;
  Affine2 rel;
  int depth = 0;
  bool built = false;
  std::shared_ptr<TexRecord> tex;
  std::vector<SDL_Vertex> local;
  std::vector<int> indices;  // into local
  int batch = -1;
  std::size_t vStart = 0;
  bool visible = false;
  bool fill = false;  // one axis-aligned quad of a plain white sprite: may be drawn as a filled rectangle
  FRect bounds = kNoRect;  // panel space
  FRect screen = kNoRect;  // where it was last placed, in frame pixels
  std::uint64_t seenFrame = 0;
};

// Consecutive widgets (in draw order) that share one texture: one draw call.
struct Batch {
  std::shared_ptr<TexRecord> tex;
  std::vector<SDL_Vertex> verts;  // screen space
  std::vector<int> idx;
  std::vector<Entry*> members;
  int visibleCount = 0;
  bool idxDirty = false;
  bool fill = false;  // a single fill entry
};

struct PanelCache {
  std::unordered_map<std::uint64_t, Entry> entries;
  std::vector<std::uint64_t> order;
  std::vector<Batch> batches;
  Affine2 toScreen;
  float alpha = -1;
  std::optional<FRect> clip;
  bool placed = false;
  std::uint64_t seenFrame = 0;
};

// A widget drawn into a cached layer: its quads in the panel's space (y up).
struct LayerItem {
  std::uint64_t version = 0;
  Affine2 rel;
  int depth = 0;
  std::shared_ptr<TexRecord> tex;
  std::vector<SDL_Vertex> local;
  std::vector<int> indices;
  bool quad = false;  // one axis-aligned quad: snapped to whole pixels when drawn
  std::optional<TileDetail> detail;
  SDL_Color color{255, 255, 255, 255};
  Color tint;
  FRect bounds = kNoRect;  // panel space
  bool visible = false;
  std::vector<int> bins;
  std::uint64_t seenFrame = 0;
};

// A cached panel: its widgets drawn into a texture that the frame copies.
struct Layer {
  std::unordered_map<std::uint64_t, LayerItem> items;
  SDL_Texture* tex = nullptr;
  int tw = 0, th = 0;
  int ox = 0, oy = 0;   // frame pixel of the texture's top-left corner when it was drawn
  Affine2 rasterScreen;  // panel space to frame pixels when it was drawn
  bool valid = false;
  bool full = true;  // must be drawn whole
  Color background = Color::white();
  std::vector<FRect> dirty;  // panel space
  int visibleItems = 0;
  std::vector<std::uint64_t> pictures;  // items that draw a texture's pixels, which may change
  // Items by area, for redrawing one rectangle without visiting every item.
  FRect binArea = kNoRect;
  int bx = 0, by = 0;
  std::vector<std::vector<std::uint64_t>> bins;
  bool binsStale = true;
  // The panel as last seen.
  Affine2 toScreen;
  float lastScale = 0;
  float alpha = 1;
  std::optional<FRect> clip;
  std::uint64_t seenFrame = 0;
  // The raster at a settled zoom, drawn a band a frame while the old one is shown scaled; it
  // replaces the old one once whole.
  SDL_Texture* next = nullptr;
  Affine2 nextScreen;
  int nox = 0, noy = 0, ntw = 0, nth = 0;
  int nextRow = 0;  // texture rows of `next` drawn so far
  Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  ~Layer() {
    if (tex) SDL_DestroyTexture(tex);
    if (next) SDL_DestroyTexture(next);
  }
  void dropNext() {
    if (next) SDL_DestroyTexture(next);
    next = nullptr;
  }
};

// A settled zoom's raster is drawn in this many bands, one a frame.
constexpr int kRasterBands = 4;

// Digits '0'-'9' rasterised at one pixel size, cropped to their common ink rows, with a white
// block for hairlines, in one texture.
struct DigitAtlas {
  SDL_Texture* tex = nullptr;
  int texW = 0, texH = 0;
  int x[10] = {}, w[10] = {};
  int h = 0;  // ink height
  int whiteX = 0;
  std::uint64_t lastUsed = 0;
  std::shared_ptr<TexRecord> record;  // owns tex
};

// What one frame's walk of the scene found.
struct Group {
  std::uint64_t key;  // the panel's object id
  int depth = 0;
  std::size_t order = 0;
  float alpha = 1;
  bool cached = false;
  Color cacheBackground = Color::white();
  Affine2 toScreen;
  std::optional<FRect> clip;
  std::vector<std::pair<Widget*, Affine2>> widgets;
};
struct CameraPass {
  int depth = 0;
  Affine2 view;
  std::size_t order = 0;
  Color clear = Color::clear();
  std::vector<Group> groups;
};

// Where a widget was drawn last: in a panel's batches or in a cached layer.
struct Place {
  std::uint64_t panel;
  bool layer;
  std::uint64_t seen = 0;  // the frame that placed it last
};

// A widget the fast path places again: the group it is drawn in and its transform there, or no
// widget when it is drawn no more.
struct Replacement {
  std::uint64_t id = 0;
  Widget* widget = nullptr;
  std::uint64_t group = 0;
  bool layer = false;
  Affine2 rel;
};

// What placing the changes left to do: panels to lay out again, layers to redraw.
struct ChangeWork {
  std::vector<PanelCache*> panels;
  std::vector<std::pair<PanelCache*, std::uint64_t>> placed;  // entries laid out anew
  std::vector<Layer*> layers;
  void relayout(PanelCache& pc) {
    if (std::find(panels.begin(), panels.end(), &pc) == panels.end()) panels.push_back(&pc);
  }
  void touch(Layer& L) {
    if (std::find(layers.begin(), layers.end(), &L) == layers.end()) layers.push_back(&L);
  }
};

// The pixel width of a number's digits side by side.
int numberWidth(const DigitAtlas& a, const std::string& number);
// The font size whose digits are kDigitHeight of a tile h pixels high.
int digitSize(float h);

class SdlRenderer final : public Renderer {
 public:
  // A window renderer (ownedSurface null) or a headless one drawing on its own surface.
  SdlRenderer(SDL_Renderer* r, SDL_Surface* ownedSurface) : r_(r), surface_(ownedSurface) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    updateScale();
  }
  ~SdlRenderer() override {
    if (frameTex_) SDL_DestroyTexture(frameTex_);
    if (bareTex_) SDL_DestroyTexture(bareTex_);
    panels_.clear();
    layers_.clear();
    digits_.clear();
    labels_.clear();
    textures_.clear();
    if (surface_) {
      SDL_DestroyRenderer(r_);
      SDL_FreeSurface(surface_);
    }
  }

  void render(Engine& engine) override;
  void renderBare() override {
    stats_ = {};
    // A clear of a frame-sized target of its own, so the frame drawn last stays as it was.
    if (!bareTex_) bareTex_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, frameW_, frameH_);
    SDL_SetRenderTarget(r_, bareTex_);
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    SDL_SetRenderTarget(r_, nullptr);
    if (!surface_ && bareTex_) {
      // A window shows it as it shows a frame: the window cleared, the frame copied over it.
      SDL_RenderSetClipRect(r_, nullptr);
      SDL_RenderClear(r_);
      SDL_RenderCopy(r_, bareTex_, nullptr, nullptr);
    }
    if (!bareTex_) invalid_ = true;  // it cleared the frame itself
    pendingPresent_ = true;
    present();
  }
  void present() override {
    stats_.presented = pendingPresent_;
    if (!pendingPresent_) return;
    pendingPresent_ = false;
    SDL_RenderPresent(r_);
  }
  void invalidate() override {
    invalid_ = true;
    for (auto& [key, L] : layers_) L.full = true;  // their textures may be lost too
  }
  bool wantsFrame() const override { return settlePending_; }
  float pixelScale() const override { return scale_; }
  std::optional<Texture> readPixels() override;
  std::optional<Texture> readNativePixels() override;
  const RenderStats& stats() const override { return stats_; }
  std::optional<Vec2> labelExtent(const Label& label) override;

 private:
  bool updateScale();
  SDL_Texture* frameTarget() const { return frameTex_; }
  void clearFrame(const SDL_Rect* area);
  void showFrame();
  void walk(GameObject& o, int cam, int group, const Affine2& parentWorld, const Affine2& parentRel,
            float alpha, const std::optional<FRect>& clip);
  bool fastPath(Engine& engine);
  bool gatherChanges(Engine& engine, std::vector<Replacement>& out, std::vector<GameObject*>& groups);
  bool regrouped(GameObject& o, std::vector<Replacement>& out);
  bool groupFrame(GameObject& go, Affine2& toScreen, float& alpha, std::optional<FRect>& clip) const;
  FRect composedRect(const Layer& L) const;
  bool reframe(Engine& engine, const std::vector<GameObject*>& groups, bool settling);
  void countInView();
  void frameLayer(Layer& L, const Affine2& toScreen, float alpha, const std::optional<FRect>& clip);
  bool subtreeChanges(GameObject& o, std::vector<Replacement>& out);
  bool collect(GameObject& o, const Affine2& parentRel, bool shown, const Replacement& at, std::vector<Replacement>& out);
  void dropPlaced(std::uint64_t id, const Place& where, ChangeWork& work);
  void placeInLayer(const Replacement& r, ChangeWork& work);
  void placeInPanel(const Replacement& r, ChangeWork& work);
  void fullPath(Engine& engine);
  void drawFrame(const std::vector<FRect>& areas);
  void prepareGroup(Group& g);
  void layoutPanel(PanelCache& pc);
  void reindex(PanelCache& pc);
  void drawGroup(PanelCache& pc, const std::optional<FRect>& area);
  void drawBatchAsCopies(Batch& b, const std::optional<FRect>& area);
  bool occluded(const Batch& b) const;
  bool needsUpload(const TexRecord& rec) const;
  void rebuild(Entry& e, Widget& w, const Affine2& rel);
  bool plainSprite(const std::string& name);
  std::shared_ptr<TexRecord> buildGeometry(Widget& w, const Affine2& rel, std::vector<SDL_Vertex>& verts,
                                           std::vector<int>& indices);
  void place(PanelCache& pc, Entry& e, Batch& b);
  std::shared_ptr<TexRecord> textureFor(const std::shared_ptr<Texture>& t);
  void refresh(TexRecord& rec);
  std::shared_ptr<TexRecord> labelTexture(const Label& label, int align);
  void evict();
  // Cached layers.
  void prepareLayer(Group& g);
  void rebuildItem(LayerItem& it, Widget& w, const Affine2& rel);
  void touchItem(Layer& L, std::uint64_t id, LayerItem& it, Widget& w, const Affine2& rel);
  void binItem(Layer& L, std::uint64_t id, LayerItem& it);
  void rebin(Layer& L);
  bool rasterise(Layer& L);
  bool rasterRegion(const Layer& L, int& ox, int& oy, int& tw, int& th) const;
  void stepRaster(Layer& L);
  void drawRegion(Layer& L, const Affine2& m, const FRect& px, int tw, int th);
  bool slide(Layer& L);
  FRect wholeItems(Layer& L, const FRect& local) const;  // local grown to the items it cuts
  void redrawRects(Layer& L);
  void drawItems(Layer& L, std::vector<std::pair<std::uint64_t, LayerItem*>>& items, const Affine2& m);
  void composeLayer(Layer& L, const std::optional<FRect>& area);
  FRect layerScreenRect(const Layer& L, const FRect& local) const;
  std::optional<FRect> opaqueRect(const Layer& L) const;
  DigitAtlas* digitAtlas(int size);
  void markFrameDirty(const FRect& r);

  SDL_Renderer* r_;
  SDL_Surface* surface_;
  RenderStats stats_;
  std::uint64_t frame_ = 0;
  float scale_ = 1;  // real pixels per logical pixel
  // SDL's software renderer draws an axis-aligned textured quad as a copy to a whole-pixel
  // rectangle, cutting its position and its size to whole pixels apart: two quads meeting at a
  // fraction of a pixel (the slices of a sliced sprite) leave a one-pixel gap between them. Such
  // quads are placed on whole pixels.
  bool software_ = false;
  bool snapsToPixels(const Affine2& toScreen, const Affine2& rel) const {
    return software_ && std::fabs(toScreen.b) < 1e-6f && std::fabs(toScreen.c) < 1e-6f && std::fabs(rel.b) < 1e-6f &&
           std::fabs(rel.c) < 1e-6f;
  }
  int frameW_ = kLogicalW, frameH_ = kLogicalH;
  std::vector<CameraPass> cameras_;
  std::unordered_map<std::uint64_t, PanelCache> panels_;
  std::unordered_map<std::uint64_t, Layer> layers_;
  std::unordered_map<std::uint64_t, Place> places_;  // widget component id -> where it is drawn
  struct DrawStep {
    std::uint64_t key;
    bool layer;
  };
  std::vector<DrawStep> steps_;  // the frame's panels and layers, in drawing order
  std::unordered_map<const Texture*, std::shared_ptr<TexRecord>> textures_;
  std::unordered_map<std::string, std::shared_ptr<TexRecord>> labels_;
  std::map<int, DigitAtlas> digits_;
  std::unordered_map<std::string, bool> plain_;
  std::unique_ptr<TextRaster> text_;
  // Headless frames are drawn straight onto the surface, which keeps them; a window's frame is
  // drawn into this texture and copied out, since a window's back buffer is not kept.
  SDL_Texture* frameTex_ = nullptr;
  SDL_Texture* bareTex_ = nullptr;  // what renderBare() clears
  bool frameTexFailed_ = false;
  Color clearColor_ = Color::clear();
  std::uint64_t lastEpoch_ = 0;
  std::uint64_t stillFrames_ = 0;
  bool changed_ = false;
  bool haveFrame_ = false;
  bool invalid_ = true;
  bool pendingPresent_ = false;
  bool settlePending_ = false;
  bool redrawAll_ = false;  // a fast path gave up after changing things
  int widgetsInView_ = 0;
  std::vector<FRect> frameDirty_;  // frame pixels to draw again (fast path)
  std::vector<FRect> occluders_;   // opaque layers still to be drawn in this pass
  std::vector<std::uint64_t> lastOrder_;
  std::vector<int> geometryScratch_;
};

}  // namespace engine::rendering
