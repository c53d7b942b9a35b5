#include "engine/gfx/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/gfx/png.h"
#include "engine/gfx/text_raster.h"
#include "engine/io/log.h"
#include "engine/ui/atlas.h"
#include "engine/ui/widget.h"

namespace engine {

bool Renderer::screenshot(const std::filesystem::path& file) {
  auto pixels = readNativePixels();
  if (!pixels) return false;
  auto png = encodePng(*pixels);
  if (!png) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  out.close();
  if (!out) {
    log("screenshot could not be written: " + file.string());
    return false;
  }
  return true;
}

namespace {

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

bool sameAffine(const Affine2& x, const Affine2& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// The same scale and turn, whatever the translation (to float rounding).
bool sameLinear(const Affine2& x, const Affine2& y) {
  return std::fabs(x.a - y.a) <= 1e-5f * std::fabs(x.a) && std::fabs(x.d - y.d) <= 1e-5f * std::fabs(x.d) &&
         std::fabs(x.b - y.b) < 1e-6f && std::fabs(x.c - y.c) < 1e-6f;
}

SDL_Color toColor(const Color& c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

Color mix(const Color& a, const Color& b, float t) {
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
FRect mapRect(const Affine2& m, const FRect& r) {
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
FRect padToPixels(const FRect& r) {
  return {std::floor(r.x0) - 1, std::floor(r.y0) - 1, std::ceil(r.x1) + 1, std::ceil(r.y1) + 1};
}

SDL_Rect toSdlRect(const FRect& r) {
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
  Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  ~Layer() {
    if (tex) SDL_DestroyTexture(tex);
  }
};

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
};

}  // namespace

namespace {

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

 private:
  bool updateScale();
  SDL_Texture* frameTarget() const { return frameTex_; }
  void clearFrame(const SDL_Rect* area);
  void showFrame();
  void walk(GameObject& o, int cam, int group, const Affine2& parentWorld, const Affine2& parentRel,
            float alpha, const std::optional<FRect>& clip);
  bool fastPath(Engine& engine);
  void fullPath(Engine& engine);
  void drawFrame(const std::vector<FRect>& areas);
  void prepareGroup(Group& g);
  void layoutPanel(PanelCache& pc);
  void reindex(PanelCache& pc);
  void drawGroup(PanelCache& pc, const std::optional<FRect>& area);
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
  bool slide(Layer& L);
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
};

// ---------------------------------------------------------------- frame size

bool SdlRenderer::updateScale() {
  int outW = kLogicalW, outH = kLogicalH;
  if (surface_) {
    outW = surface_->w;
    outH = surface_->h;
  } else if (SDL_GetRendererOutputSize(r_, &outW, &outH) != 0) {
    outW = kLogicalW;
    outH = kLogicalH;
  }
  float s = std::min(static_cast<float>(outW) / kLogicalW, static_cast<float>(outH) / kLogicalH);
  if (!(s > 0)) s = 1;
  if (!surface_ && frameTexFailed_) s = 1;  // drawn in logical pixels and scaled by SDL
  const int w = std::max(1, static_cast<int>(std::lround(kLogicalW * s)));
  const int h = std::max(1, static_cast<int>(std::lround(kLogicalH * s)));
  if (s == scale_ && w == frameW_ && h == frameH_ && (surface_ || frameTex_ || frameTexFailed_)) return false;
  scale_ = s;
  frameW_ = w;
  frameH_ = h;
  if (!surface_) {
    if (frameTex_) SDL_DestroyTexture(frameTex_);
    frameTex_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (frameTex_) {
      SDL_SetTextureBlendMode(frameTex_, SDL_BLENDMODE_NONE);
    } else {
      frameTexFailed_ = true;
      scale_ = 1;
      frameW_ = kLogicalW;
      frameH_ = kLogicalH;
      log(std::string("renderer: no frame texture, every frame is drawn in full: ") + SDL_GetError());
    }
  }
  if (bareTex_) {
    SDL_DestroyTexture(bareTex_);
    bareTex_ = nullptr;
  }
  // Everything is measured in frame pixels: start again.
  panels_.clear();
  layers_.clear();
  places_.clear();
  digits_.clear();
  haveFrame_ = false;
  return true;
}

void SdlRenderer::clearFrame(const SDL_Rect* area) {
  SDL_RenderSetClipRect(r_, area);
  const SDL_Color c = toColor(clearColor_.a > 0 ? Color{clearColor_.r, clearColor_.g, clearColor_.b, 1} : Color{0, 0, 0, 1});
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
  if (area) {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(r_, area);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  } else {
    SDL_RenderClear(r_);
  }
}

void SdlRenderer::showFrame() {
  if (!frameTex_) return;
  SDL_SetRenderTarget(r_, nullptr);
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);  // the letterbox bars
  SDL_RenderCopy(r_, frameTex_, nullptr, nullptr);
}

// ---------------------------------------------------------------- the scene walk

void SdlRenderer::walk(GameObject& o, int cam, int group, const Affine2& parentWorld, const Affine2& parentRel,
                       float alpha, const std::optional<FRect>& parentClip) {
  if (o.destroyed() || !o.activeSelf()) return;
  const Affine2 local = o.transform.localMatrix();
  const Affine2 world = parentWorld * local;
  Affine2 rel = parentRel * local;
  std::optional<FRect> clip = parentClip;
  // One look at the components, by role (the first camera and panel count, as getComponent finds).
  Camera* camera = nullptr;
  Panel* panel = nullptr;
  bool widgets = false;
  for (const auto& comp : o.components()) {
    switch (comp->drawRole()) {
      case 1:
        widgets = true;
        break;
      case 2:
        if (!camera) camera = static_cast<Camera*>(comp.get());
        break;
      case 3:
        if (!panel) panel = static_cast<Panel*>(comp.get());
        break;
      default:
        break;
    }
  }

  if (auto* c = camera; c && c->enabled()) {
    // World to frame pixels (y down): the camera's position sits at the frame's centre.
    const float s = c->orthographicSize > 0 ? c->orthographicSize.get() : 1.0f;
    const float k = scale_ / s;
    CameraPass pass;
    pass.depth = c->depth;
    pass.order = cameras_.size();
    pass.clear = c->clearColor;
    pass.view = {k, 0, 0, -k, frameW_ / 2.0f - world.tx * k, frameH_ / 2.0f + world.ty * k};
    // The camera's own widgets form an implicit panel of depth 0 on its object.
    Group g;
    g.key = o.id();
    g.alpha = alpha;
    g.toScreen = pass.view * world;
    pass.groups.push_back(std::move(g));
    cameras_.push_back(std::move(pass));
    cam = static_cast<int>(cameras_.size()) - 1;
    group = 0;
    rel = {};
    clip.reset();
  }
  if (cam >= 0) {
    CameraPass& pass = cameras_[static_cast<std::size_t>(cam)];
    if (auto* p = panel) {
      alpha *= p->alpha;
      if (p->enabled()) {
        if (pass.groups[0].key != o.id()) {
          Group g;
          g.key = o.id();
          g.order = pass.groups.size();
          g.toScreen = pass.view * world;
          pass.groups.push_back(std::move(g));
          group = static_cast<int>(pass.groups.size()) - 1;
        }
        Group& g = pass.groups[static_cast<std::size_t>(group)];
        g.depth = p->depth;
        g.alpha = alpha;
        g.cached = p->cached;
        g.cacheBackground = p->cacheBackground;
        rel = {};
        if (p->clipping) {
          FRect r = mapRect(g.toScreen, {p->clipMin.x, p->clipMin.y, p->clipMax.x, p->clipMax.y});
          if (clip) r = r.intersected(*clip);
          clip = r;
        }
        g.clip = clip;
      }
    }
    Group& g = pass.groups[static_cast<std::size_t>(group)];
    if (widgets)
      for (const auto& comp : o.components()) {
        if (comp->drawRole() != 1) continue;
        auto* w = static_cast<Widget*>(comp.get());
        if (w->enabled()) g.widgets.emplace_back(w, rel);
      }
  }
  for (GameObject* child : o.transform.children()) walk(*child, cam, group, world, rel, alpha, clip);
}

bool underCamera(const GameObject& o) {
  for (const GameObject* g = &o; g; g = g->transform.parent())
    if (g->getComponent<Camera>()) return true;
  return false;
}

void SdlRenderer::render(Engine& engine) {
  const std::uint64_t epoch = renderEpoch();
  stats_ = {};
  if (updateScale()) invalid_ = true;
#ifndef NDEBUG
  // Debug builds redraw now and then to catch changes that did not step the epoch.
  const bool verify = lastEpoch_ == epoch && haveFrame_ && !invalid_ && ++stillFrames_ % 30 == 0;
#else
  const bool verify = false;
#endif
  if (haveFrame_ && !invalid_ && !settlePending_ && lastEpoch_ == epoch && !verify) {
    stats_.reusedFrame = true;
    stats_.widgetsDrawn = widgetsInView_;
    return;
  }
  ++frame_;
  bool done = false;
  if (haveFrame_ && !invalid_ && !settlePending_ && !verify) done = fastPath(engine);
  if (!done) {
    stats_.walked = true;
    changed_ = false;
    fullPath(engine);
    if (verify && changed_) log("renderer: something drawn changed without notice (a vector component written directly?)");
  }
  renderChanges().clear();
  lastEpoch_ = renderEpoch();
  stats_.widgetsDrawn = widgetsInView_;
  if (frame_ % 60 == 0) evict();
}

// The change log names every change since the last frame: rebuild just those widgets, redraw
// their rectangles. False when a full walk is needed.
bool SdlRenderer::fastPath(Engine& engine) {
  const std::uint64_t epoch = renderEpoch();
  const auto& log = renderChanges();
  std::vector<std::uint64_t> widgets;
  std::uint64_t named = 0;
  for (const RenderChange& c : log) {
    if (c.epoch <= lastEpoch_) continue;
    ++named;
    if (c.kind == RenderChange::Kind::Widget) {
      if (places_.count(c.id)) {
        widgets.push_back(c.id);
        continue;
      }
      // Not drawn last frame: it matters only if a camera can see it now.
      Component* comp = engine.componentById(c.id);
      if (comp && underCamera(comp->gameObject())) return false;
    } else {
      GameObject* o = engine.objectById(c.id);
      if (o && underCamera(*o)) return false;
    }
  }
  if (named != epoch - lastEpoch_) return false;
  std::sort(widgets.begin(), widgets.end());
  widgets.erase(std::unique(widgets.begin(), widgets.end()), widgets.end());

  // Everything named must still be where it was drawn, or the walk decides; checked before
  // anything changes.
  for (std::uint64_t id : widgets) {
    auto* w = dynamic_cast<Widget*>(engine.componentById(id));
    if (!w) return false;
    const Place& where = places_[id];
    if (where.layer) {
      auto lt = layers_.find(where.panel);
      if (lt == layers_.end() || !lt->second.items.count(id)) return false;
      continue;
    }
    auto pt = panels_.find(where.panel);
    if (pt == panels_.end()) return false;
    auto et = pt->second.entries.find(id);
    if (et == pt->second.entries.end() || et->second.depth != w->depth()) return false;  // the drawing order changes
  }

  frameDirty_.clear();
  std::vector<PanelCache*> relayout;
  std::vector<Layer*> touchedLayers;
  for (std::uint64_t id : widgets) {
    auto* w = static_cast<Widget*>(engine.componentById(id));
    const Place& where = places_[id];
    if (where.layer) {
      Layer& L = layers_.find(where.panel)->second;
      auto it = L.items.find(id);
      touchItem(L, id, it->second, *w, it->second.rel);
      if (std::find(touchedLayers.begin(), touchedLayers.end(), &L) == touchedLayers.end()) touchedLayers.push_back(&L);
      continue;
    }
    PanelCache& pc = panels_.find(where.panel)->second;
    Entry& e = pc.entries.find(id)->second;
    const FRect before = e.visible ? e.screen : kNoRect;
    const std::size_t oldCount = e.local.size();
    const TexRecord* oldTex = e.tex.get();
    const bool oldFill = e.fill;
    rebuild(e, *w, e.rel);
    ++stats_.widgetsRebuilt;
    if (e.local.size() != oldCount || e.tex.get() != oldTex || e.batch < 0 || e.fill != oldFill) {
      if (std::find(relayout.begin(), relayout.end(), &pc) == relayout.end()) relayout.push_back(&pc);
    } else {
      Batch& b = pc.batches[static_cast<std::size_t>(e.batch)];
      const bool wasVisible = e.visible;
      place(pc, e, b);
      if (wasVisible != e.visible) b.idxDirty = true;
    }
    markFrameDirty(before);
    if (e.visible) markFrameDirty(e.screen);
  }
  for (PanelCache* pc : relayout) {
    layoutPanel(*pc);
    for (std::uint64_t id : widgets) {
      auto et = pc->entries.find(id);
      if (et != pc->entries.end() && et->second.visible) markFrameDirty(et->second.screen);
    }
  }
  for (auto& [key, pc] : panels_) reindex(pc);
  for (Layer* L : touchedLayers) {
    if (L->full) {
      if (!rasterise(*L)) {
        redrawAll_ = true;  // what was rebuilt above must still be drawn
        return false;
      }
      markFrameDirty(layerScreenRect(*L, L->binArea));
    } else {
      for (const FRect& r : L->dirty) markFrameDirty(layerScreenRect(*L, r));
      redrawRects(*L);
    }
  }
  if (frameDirty_.empty()) {
    stats_.reusedFrame = true;
    return true;
  }
  stats_.partial = true;
  drawFrame(frameDirty_);
  return true;
}

void SdlRenderer::markFrameDirty(const FRect& r) {
  if (r.empty()) return;
  FRect p = padToPixels(r).intersected({0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)});
  if (p.empty()) return;
  // Overlapping rectangles merge; past a handful, everything becomes one.
  for (std::size_t i = 0; i < frameDirty_.size();) {
    if (frameDirty_[i].overlaps(p)) {
      p = p.united(frameDirty_[i]);
      frameDirty_.erase(frameDirty_.begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;
    } else {
      ++i;
    }
  }
  frameDirty_.push_back(p);
  if (frameDirty_.size() > 8) {
    FRect all = kNoRect;
    for (const FRect& f : frameDirty_) all = all.united(f);
    frameDirty_.assign(1, all);
  }
}

void SdlRenderer::fullPath(Engine& engine) {
  cameras_.clear();
  engine.forEachObject([&](GameObject& o) {
    if (!o.transform.parent()) walk(o, -1, -1, Affine2{}, Affine2{}, 1, std::nullopt);
  });
  std::stable_sort(cameras_.begin(), cameras_.end(), [](const CameraPass& a, const CameraPass& b) { return a.depth < b.depth; });
  Color clear = Color::clear();
  for (const auto& pass : cameras_)
    if (pass.clear.a > 0) {
      clear = pass.clear;
      break;
    }
  if (!(clear == clearColor_)) changed_ = true;
  clearColor_ = clear;

  const std::size_t placesBefore = places_.size();
  places_.clear();
  places_.reserve(placesBefore);
  std::vector<std::uint64_t> order;
  steps_.clear();
  settlePending_ = false;
  for (auto& pass : cameras_) {
    std::stable_sort(pass.groups.begin(), pass.groups.end(), [](const Group& a, const Group& b) { return a.depth < b.depth; });
    for (auto& g : pass.groups) {
      if (g.cached) {
        prepareLayer(g);
        for (auto& [w, rel] : g.widgets) places_[w->componentId()] = {g.key, true};
      } else {
        prepareGroup(g);
        for (auto& [w, rel] : g.widgets) places_[w->componentId()] = {g.key, false};
      }
      steps_.push_back({g.key, g.cached});
      order.push_back(g.key * 2 + (g.cached ? 1 : 0));
    }
  }
  if (order != lastOrder_ || redrawAll_) changed_ = true;
  redrawAll_ = false;
  lastOrder_ = std::move(order);
  // Panels and layers that no longer exist drop their geometry.
  const std::size_t before = panels_.size() + layers_.size();
  std::erase_if(panels_, [&](const auto& kv) { return kv.second.seenFrame != frame_; });
  std::erase_if(layers_, [&](const auto& kv) { return kv.second.seenFrame != frame_; });
  if (panels_.size() + layers_.size() != before) changed_ = true;

  const bool redraw = changed_ || !haveFrame_ || invalid_;
  if (!redraw) {
    stats_.reusedFrame = true;
    return;
  }
  drawFrame({});
  haveFrame_ = true;
  invalid_ = false;
}

// Draws the frame: whole (areas empty) or only inside the given frame rectangles.
void SdlRenderer::drawFrame(const std::vector<FRect>& areas) {
  SDL_SetRenderTarget(r_, frameTarget());
  auto drawAll = [&](const std::optional<FRect>& area) {
    std::optional<SDL_Rect> sr;
    if (area) sr = toSdlRect(*area);
    clearFrame(sr ? &*sr : nullptr);
    int inView = 0;
    // Opaque layers hide what is drawn before them under their rectangle.
    std::vector<std::pair<std::size_t, FRect>> opaque;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      if (!steps_[i].layer) continue;
      auto it = layers_.find(steps_[i].key);
      if (it != layers_.end()) {
        if (auto r = opaqueRect(it->second)) opaque.emplace_back(i, *r);
      }
    }
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      const DrawStep& s = steps_[i];
      occluders_.clear();
      for (const auto& [at, r] : opaque)
        if (at > i) occluders_.push_back(r);
      if (s.layer) {
        auto it = layers_.find(s.key);
        if (it == layers_.end()) continue;
        composeLayer(it->second, area);
        inView += it->second.visibleItems;
      } else {
        auto it = panels_.find(s.key);
        if (it == panels_.end()) continue;
        drawGroup(it->second, area);
        for (const auto& b : it->second.batches) inView += b.visibleCount;
      }
    }
    occluders_.clear();
    if (!area) widgetsInView_ = inView;
  };
  if (areas.empty()) {
    drawAll(std::nullopt);
  } else {
    for (const FRect& a : areas) drawAll(a);
  }
  SDL_RenderSetClipRect(r_, nullptr);
  if (frameTex_) showFrame();
  pendingPresent_ = true;
}

// ---------------------------------------------------------------- plain panels

bool SdlRenderer::needsUpload(const TexRecord& rec) const {
  auto src = rec.source.lock();
  if (!src) return false;
  return !rec.tex || rec.version != src->version() || rec.pointFilter != src->pointFilter || rec.w != src->width() ||
         rec.h != src->height();
}

void SdlRenderer::prepareGroup(Group& g) {
  PanelCache& pc = panels_[g.key];
  pc.seenFrame = frame_;
  std::stable_sort(g.widgets.begin(), g.widgets.end(), [](const auto& a, const auto& b) {
    if (a.first->depth() != b.first->depth()) return a.first->depth() < b.first->depth();
    return a.first->componentId() < b.first->componentId();
  });

  bool layout = !pc.placed || pc.order.size() != g.widgets.size();
  if (!layout)
    for (std::size_t i = 0; i < g.widgets.size(); ++i)
      if (pc.order[i] != g.widgets[i].first->componentId()) {
        layout = true;
        break;
      }
  std::vector<Entry*> dirty;
  for (auto& [w, rel] : g.widgets) {
    Entry& e = pc.entries[w->componentId()];
    e.seenFrame = frame_;
    if (e.built && e.version == w->version() && sameAffine(e.rel, rel)) continue;
    const std::size_t oldCount = e.local.size();
    const TexRecord* oldTex = e.tex.get();
    const bool oldFill = e.fill;
    rebuild(e, *w, rel);
    ++stats_.widgetsRebuilt;
    if (e.local.size() != oldCount || e.tex.get() != oldTex || e.batch < 0 || e.fill != oldFill) layout = true;
    dirty.push_back(&e);
  }
  if (pc.entries.size() != g.widgets.size()) {
    std::erase_if(pc.entries, [&](const auto& kv) { return kv.second.seenFrame != frame_; });
    layout = true;
  }
  const bool moved = !sameAffine(pc.toScreen, g.toScreen) || pc.alpha != g.alpha || pc.clip != g.clip;
  if (layout || moved || !dirty.empty()) changed_ = true;
  pc.toScreen = g.toScreen;
  pc.alpha = g.alpha;
  pc.clip = g.clip;

  if (layout) {
    pc.order.clear();
    for (auto& [w, rel] : g.widgets) pc.order.push_back(w->componentId());
    layoutPanel(pc);
    pc.placed = true;
  } else if (moved) {
    for (auto& b : pc.batches) {
      for (Entry* e : b.members) place(pc, *e, b);
      b.idxDirty = true;
    }
  } else {
    // Same vertex counts: the changed quads are rewritten in place; the index list is redone
    // only when one of them came into or went out of view.
    for (Entry* e : dirty) {
      if (e->batch < 0) continue;
      Batch& b = pc.batches[static_cast<std::size_t>(e->batch)];
      const bool wasVisible = e->visible;
      place(pc, *e, b);
      if (wasVisible != e->visible) b.idxDirty = true;
    }
  }
  reindex(pc);
  for (auto& b : pc.batches)
    if (!b.idx.empty() && needsUpload(*b.tex)) changed_ = true;
}

// Redoes the index lists of batches whose members came into or went out of view.
void SdlRenderer::reindex(PanelCache& pc) {
  for (auto& b : pc.batches) {
    if (!b.idxDirty) continue;
    b.idx.clear();
    b.visibleCount = 0;
    for (Entry* e : b.members) {
      if (!e->visible) continue;
      ++b.visibleCount;
      for (int i : e->indices) b.idx.push_back(static_cast<int>(e->vStart) + i);
    }
    b.idxDirty = false;
  }
}

// Groups the panel's entries, in pc.order, into batches of one texture each.
void SdlRenderer::layoutPanel(PanelCache& pc) {
  pc.batches.clear();
  for (std::uint64_t id : pc.order) {
    Entry& e = pc.entries[id];
    e.batch = -1;
    if (e.local.empty() || !e.tex) {
      e.visible = false;
      continue;
    }
    // A big plain rectangle is a fill of its own (a textured quad that size is slow to draw in
    // software); small ones batch with the quads of their texture.
    const bool fill = e.fill && mapRect(pc.toScreen, e.bounds).area() >= kFillArea;
    if (fill || pc.batches.empty() || pc.batches.back().fill || pc.batches.back().tex != e.tex)
      pc.batches.push_back(Batch{e.tex, {}, {}, {}, 0, false, fill});
    Batch& b = pc.batches.back();
    e.batch = static_cast<int>(pc.batches.size()) - 1;
    e.vStart = b.verts.size();
    b.verts.resize(b.verts.size() + e.local.size());
    b.members.push_back(&e);
    place(pc, e, b);
    b.idxDirty = true;
  }
}

void SdlRenderer::drawGroup(PanelCache& pc, const std::optional<FRect>& area) {
  std::optional<FRect> clip = pc.clip;
  if (area) clip = clip ? clip->intersected(*area) : *area;
  if (clip) {
    SDL_Rect r = toSdlRect(*clip);
    if (r.w <= 0 || r.h <= 0) return;  // clipped away entirely
    SDL_RenderSetClipRect(r_, &r);
  } else {
    SDL_RenderSetClipRect(r_, nullptr);
  }
  std::vector<int> culled;
  for (auto& b : pc.batches) {
    if (b.idx.empty()) continue;
    if (occluded(b)) continue;
    if (b.fill) {
      const Entry& e = *b.members.front();
      if (!e.visible || (area && !e.screen.overlaps(*area))) continue;
      const SDL_Rect sr =
          toSdlRect({std::round(e.screen.x0), std::round(e.screen.y0), std::round(e.screen.x1), std::round(e.screen.y1)});
      const SDL_Color c = b.verts[e.vStart].color;
      SDL_SetRenderDrawBlendMode(r_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
      SDL_RenderFillRect(r_, &sr);
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
      ++stats_.drawCalls;
      continue;
    }
    const std::vector<int>* idx = &b.idx;
    if (area) {
      // Drawing a few rectangles again: only what overlaps them.
      culled.clear();
      for (Entry* e : b.members)
        if (e->visible && e->screen.overlaps(*area))
          for (int i : e->indices) culled.push_back(static_cast<int>(e->vStart) + i);
      if (culled.empty()) continue;
      idx = &culled;
    }
    refresh(*b.tex);
    b.tex->lastUsed = frame_;
    if (!b.tex->tex) continue;
    SDL_RenderGeometry(r_, b.tex->tex, b.verts.data(), static_cast<int>(b.verts.size()), idx->data(),
                       static_cast<int>(idx->size()));
    ++stats_.drawCalls;
  }
}

// Whether every widget of the batch lies under an opaque cached layer drawn after it.
bool SdlRenderer::occluded(const Batch& b) const {
  if (occluders_.empty()) return false;
  const FRect view{0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)};
  for (const Entry* e : b.members) {
    if (!e->visible) continue;
    // Only the part in the frame counts.
    const FRect seen = e->screen.intersected(view);
    if (seen.empty()) continue;
    bool under = false;
    for (const FRect& o : occluders_) under = under || o.contains(seen);
    if (!under) return false;
  }
  return true;
}

// Writes the entry's vertices into its batch in frame pixels and decides whether it can be seen.
void SdlRenderer::place(PanelCache& pc, Entry& e, Batch& b) {
  const Affine2& m = pc.toScreen;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  const float alpha = std::clamp(pc.alpha, 0.0f, 1.0f);
  const bool snap = snapsToPixels(m, e.rel);
  for (std::size_t i = 0; i < e.local.size(); ++i) {
    SDL_Vertex v = e.local[i];
    Vec2 p = m.apply({v.position.x, v.position.y});
    if (snap) p = {std::round(p.x), std::round(p.y)};
    v.position = {p.x, p.y};
    v.color.a = static_cast<Uint8>(std::lround(v.color.a * alpha));
    b.verts[e.vStart + i] = v;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  e.screen = {x0, y0, x1, y1};
  FRect view{0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)};
  if (pc.clip) view = view.intersected(*pc.clip);
  bool anyAlpha = false;
  for (const auto& v : e.local) anyAlpha = anyAlpha || v.color.a > 0;
  e.visible = anyAlpha && pc.alpha > 0 && x1 > view.x0 && x0 < view.x1 && y1 > view.y0 && y0 < view.y1;
}

// ---------------------------------------------------------------- geometry

namespace geo {

struct Builder {
  std::vector<SDL_Vertex>& v;
  std::vector<int>& idx;
  const Affine2& m;
  SDL_Color color;
  // A rectangle in widget space with its texture coordinates (v0 at y0).
  void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    if (x1 <= x0 || y1 <= y0) return;
    const int base = static_cast<int>(v.size());
    auto put = [&](float x, float y, float u, float t) {
      Vec2 p = m.apply({x, y});
      v.push_back(SDL_Vertex{{p.x, p.y}, color, {u, t}});
    };
    put(x0, y1, u0, v1);
    put(x1, y1, u1, v1);
    put(x1, y0, u1, v0);
    put(x0, y0, u0, v0);
    for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
  }
  void triangle(Vec2 a, Vec2 b, Vec2 c, Vec2 ta, Vec2 tb, Vec2 tc) {
    const int base = static_cast<int>(v.size());
    for (auto [p, t] : {std::pair{a, ta}, std::pair{b, tb}, std::pair{c, tc}}) {
      Vec2 q = m.apply(p);
      v.push_back(SDL_Vertex{{q.x, q.y}, color, {t.x, t.y}});
    }
    for (int i : {0, 1, 2}) idx.push_back(base + i);
  }
};

// The point where a ray from the centre at `deg` (clockwise from up) meets the square [-1, 1]^2.
Vec2 squareEdge(float deg) {
  const float rad = deg * std::numbers::pi_v<float> / 180.0f;
  const float sx = std::sin(rad), cy = std::cos(rad);
  const float k = std::max(std::fabs(sx), std::fabs(cy));
  return {sx / k, cy / k};
}

}  // namespace geo

void SdlRenderer::rebuild(Entry& e, Widget& w, const Affine2& rel) {
  e.version = w.version();
  e.rel = rel;
  e.depth = w.depth();
  e.built = true;
  e.local.clear();
  e.indices.clear();
  e.tex = buildGeometry(w, rel, e.local, e.indices);
  auto* s = dynamic_cast<Sprite*>(&w);
  e.fill = s && s->type() == Sprite::Type::Simple && e.local.size() == 4 && rel.b == 0 && rel.c == 0 &&
           plainSprite(s->spriteName());
  e.bounds = kNoRect;
  if (!e.local.empty()) {
    e.bounds = {1e30f, 1e30f, -1e30f, -1e30f};
    for (const auto& v : e.local)
      e.bounds = {std::min(e.bounds.x0, v.position.x), std::min(e.bounds.y0, v.position.y),
                  std::max(e.bounds.x1, v.position.x), std::max(e.bounds.y1, v.position.y)};
  }
}

// Whether an atlas sprite is one opaque white: tinted, it is a plain rectangle of its tint.
bool SdlRenderer::plainSprite(const std::string& name) {
  auto [it, fresh] = plain_.try_emplace(name, false);
  if (!fresh) return it->second;
  const Atlas& atlas = Atlas::main();
  const AtlasSprite* sp = atlas.find(name);
  if (!sp || sp->page < 0 || sp->page >= static_cast<int>(atlas.pages().size())) return false;
  const Texture& page = *atlas.pages()[static_cast<std::size_t>(sp->page)];
  bool plain = sp->w > 0 && sp->h > 0;
  for (int y = sp->y; plain && y < sp->y + sp->h; ++y)
    for (int x = sp->x; plain && x < sp->x + sp->w; ++x) {
      // Atlas pages are stored bottom row first; sprite rectangles count from the top.
      const Color c = page.getPixel(x, page.height() - 1 - y);
      plain = c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1;
    }
  it->second = plain;
  return plain;
}

// A widget's quads in the space `rel` maps into; returns the texture they sample.
std::shared_ptr<TexRecord> SdlRenderer::buildGeometry(Widget& w, const Affine2& rel, std::vector<SDL_Vertex>& verts,
                                                     std::vector<int>& indices) {
  std::shared_ptr<TexRecord> tex;
  const Vec2 mn = w.localMin(), mx = w.localMax();
  verts.reserve(4);  // most widgets are one quad
  indices.reserve(6);
  geo::Builder out{verts, indices, rel, toColor(w.color())};

  if (auto* s = dynamic_cast<Sprite*>(&w)) {
    const Atlas& atlas = Atlas::main();
    const AtlasSprite* sp = atlas.find(s->spriteName());
    if (!sp || sp->page < 0 || sp->page >= static_cast<int>(atlas.pages().size())) return nullptr;
    const auto& page = atlas.pages()[static_cast<std::size_t>(sp->page)];
    tex = textureFor(page);
    if (!tex) return nullptr;
    const float pw = static_cast<float>(page->width()), ph = static_cast<float>(page->height());
    // Texture coordinates: v grows downwards in the page image, widget y grows upwards.
    const float u0 = sp->x / pw, u1 = (sp->x + sp->w) / pw;
    const float vTop = sp->y / ph, vBottom = (sp->y + sp->h) / ph;
    switch (s->type()) {
      case Sprite::Type::Simple:
        out.quad(mn.x, mn.y, mx.x, mx.y, u0, vBottom, u1, vTop);
        break;
      case Sprite::Type::Sliced: {
        float l = static_cast<float>(sp->border[0]), b = static_cast<float>(sp->border[1]);
        float r = static_cast<float>(sp->border[2]), t = static_cast<float>(sp->border[3]);
        const float W = mx.x - mn.x, H = mx.y - mn.y;
        float kx = (l + r > W && l + r > 0) ? W / (l + r) : 1, ky = (b + t > H && b + t > 0) ? H / (b + t) : 1;
        const float xs[4] = {mn.x, mn.x + l * kx, mx.x - r * kx, mx.x};
        const float ys[4] = {mn.y, mn.y + b * ky, mx.y - t * ky, mx.y};
        const float us[4] = {u0, (sp->x + l) / pw, (sp->x + sp->w - r) / pw, u1};
        const float vs[4] = {vBottom, (sp->y + sp->h - b) / ph, (sp->y + t) / ph, vTop};
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) out.quad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]);
        break;
      }
      case Sprite::Type::Filled: {
        const float f = s->fillAmount();
        if (f <= 0) break;
        if (s->fillDirection() == Sprite::FillDirection::Horizontal) {
          out.quad(mn.x, mn.y, mn.x + (mx.x - mn.x) * f, mx.y, u0, vBottom, u0 + (u1 - u0) * f, vTop);
        } else if (s->fillDirection() == Sprite::FillDirection::Vertical) {
          out.quad(mn.x, mn.y, mx.x, mn.y + (mx.y - mn.y) * f, u0, vBottom, u1, vBottom + (vTop - vBottom) * f);
        } else {
          // A fan from the centre, clockwise from the top, split where the edge turns a corner.
          const Vec2 c{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2}, half{(mx.x - mn.x) / 2, (mx.y - mn.y) / 2};
          const Vec2 tc{(u0 + u1) / 2, (vTop + vBottom) / 2}, thalf{(u1 - u0) / 2, (vTop - vBottom) / 2};
          auto at = [&](float deg, Vec2& pos, Vec2& uv) {
            Vec2 q = geo::squareEdge(deg);
            pos = {c.x + q.x * half.x, c.y + q.y * half.y};
            uv = {tc.x + q.x * thalf.x, tc.y + q.y * thalf.y};
          };
          const float end = 360.0f * f;
          float a = 0;
          for (float corner : {45.0f, 135.0f, 225.0f, 315.0f, 360.0f}) {
            const float b = std::min(corner, end);
            if (b > a) {
              Vec2 pa, ta, pb, tb;
              at(a, pa, ta);
              at(b, pb, tb);
              out.triangle(c, pa, pb, tc, ta, tb);
            }
            a = b;
            if (a >= end) break;
          }
        }
        break;
      }
    }
  } else if (auto* l = dynamic_cast<Label*>(&w)) {
    const int align = l->align() == Label::Align::Left ? -1 : l->align() == Label::Align::Right ? 1 : 0;
    // Rasterised at the frame's pixel size, drawn at its logical size.
    tex = labelTexture(*l, align);
    if (!tex) return nullptr;
    const float tw = static_cast<float>(tex->w) / scale_, th = static_cast<float>(tex->h) / scale_;
    float x0 = align < 0 ? mn.x : align > 0 ? mx.x - tw : (mn.x + mx.x - tw) / 2;
    float y0 = (mn.y + mx.y - th) / 2;
    x0 = std::round(x0 * scale_) / scale_;
    y0 = std::round(y0 * scale_) / scale_;
    out.color = SDL_Color{255, 255, 255, toColor(w.color()).a};
    out.quad(x0, y0, x0 + tw, y0 + th, 0, 1, 1, 0);
  } else if (auto* t = dynamic_cast<TextureWidget*>(&w)) {
    if (!t->texture() || t->texture()->empty()) return nullptr;
    tex = textureFor(t->texture());
    if (!tex) return nullptr;
    out.quad(mn.x, mn.y, mx.x, mx.y, 0, 1, 1, 0);
  }
  return tex;
}


// ---------------------------------------------------------------- textures

std::shared_ptr<TexRecord> SdlRenderer::textureFor(const std::shared_ptr<Texture>& t) {
  if (!t || t->empty()) return nullptr;
  auto& slot = textures_[t.get()];
  if (!slot || slot->source.lock() != t) {
    slot = std::make_shared<TexRecord>();
    slot->source = t;
    slot->version = t->version() + 1;  // forces the first upload
  }
  refresh(*slot);
  return slot;
}

// Uploads a texture's pixels when they changed since the last upload (rows flipped: SDL wants the
// top row first).
void SdlRenderer::refresh(TexRecord& rec) {
  auto src = rec.source.lock();
  if (!src) return;
  if (rec.tex && rec.version == src->version() && rec.pointFilter == src->pointFilter && rec.w == src->width() &&
      rec.h == src->height())
    return;
  const int w = src->width(), h = src->height();
  if (w <= 0 || h <= 0 || src->bytes().size() < src->byteCount()) return;
  if (!rec.tex || rec.w != w || rec.h != h) {
    if (rec.tex) SDL_DestroyTexture(rec.tex);
    rec.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!rec.tex) {
      log(std::string("renderer: texture could not be made: ") + SDL_GetError());
      return;
    }
    SDL_SetTextureBlendMode(rec.tex, SDL_BLENDMODE_BLEND);
    rec.w = w;
    rec.h = h;
  }
  std::vector<std::uint8_t> flipped(src->byteCount());
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(flipped.data() + static_cast<std::size_t>(h - 1 - y) * row, src->bytes().data() + static_cast<std::size_t>(y) * row, row);
  SDL_UpdateTexture(rec.tex, nullptr, flipped.data(), static_cast<int>(row));
  SDL_SetTextureScaleMode(rec.tex, src->pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  rec.pointFilter = src->pointFilter;
  rec.version = src->version();
}

std::shared_ptr<TexRecord> SdlRenderer::labelTexture(const Label& label, int align) {
  if (label.text().empty()) return nullptr;
  TextStyle style;
  style.size = std::max(1, static_cast<int>(std::lround(static_cast<float>(label.fontSize()) * scale_)));
  style.color = label.color();
  style.color.a = 1;  // opacity goes on the vertices
  style.outline = label.outline();
  style.bold = label.bold();
  std::string key = label.text();
  key.push_back('\0');
  auto c = toColor(style.color), o = toColor(style.outline);
  key += std::to_string(style.size) + ':' + std::to_string(align) + ':' + (style.bold ? 'b' : 'n');
  for (Uint8 ch : {c.r, c.g, c.b, o.r, o.g, o.b, o.a}) key.push_back(static_cast<char>(ch));
  auto& slot = labels_[key];
  if (slot) {
    slot->lastUsed = frame_;
    return slot;
  }
  if (!text_) text_ = std::make_unique<TextRaster>();
  SDL_Surface* s = text_->render(label.text(), style, align);
  if (!s) {
    labels_.erase(key);
    return nullptr;
  }
  auto rec = std::make_shared<TexRecord>();
  rec->tex = SDL_CreateTextureFromSurface(r_, s);
  rec->w = s->w;
  rec->h = s->h;
  rec->lastUsed = frame_;
  SDL_FreeSurface(s);
  if (!rec->tex) {
    labels_.erase(key);
    return nullptr;
  }
  SDL_SetTextureBlendMode(rec->tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(rec->tex, SDL_ScaleModeLinear);
  slot = rec;
  return rec;
}

// Drops textures nobody draws any more: label images unused for a while, pictures whose Texture died.
void SdlRenderer::evict() {
  std::erase_if(labels_, [&](const auto& kv) { return kv.second.use_count() == 1 && kv.second->lastUsed + 120 < frame_; });
  std::erase_if(textures_, [&](const auto& kv) { return kv.second.use_count() == 1 && kv.second->source.expired(); });
  std::erase_if(digits_, [&](const auto& kv) { return kv.second.lastUsed + 600 < frame_; });
}

std::optional<Texture> SdlRenderer::readNativePixels() {
  const int w = frameW_, h = frameH_;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  SDL_SetRenderTarget(r_, frameTarget());
  SDL_Rect all{0, 0, w, h};
  const int rc = SDL_RenderReadPixels(r_, &all, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4);
  SDL_SetRenderTarget(r_, nullptr);
  if (rc != 0) {
    log(std::string("renderer: pixels could not be read: ") + SDL_GetError());
    return std::nullopt;
  }
  Texture out(w, h);
  auto& dst = out.mutableBytes();
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y) std::memcpy(&dst[static_cast<std::size_t>(y) * row], &px[static_cast<std::size_t>(h - 1 - y) * row], row);
  return out;
}

std::optional<Texture> SdlRenderer::readPixels() {
  auto native = readNativePixels();
  if (!native) return std::nullopt;
  if (native->width() == kLogicalW && native->height() == kLogicalH) return native;
  // Nearest resample to the logical screen.
  const int w = native->width(), h = native->height();
  Texture out(kLogicalW, kLogicalH);
  auto& dst = out.mutableBytes();
  const auto& src = native->bytes();
  for (int y = 0; y < kLogicalH; ++y) {
    const int srcY = std::min(h - 1, (2 * y + 1) * h / (2 * kLogicalH));
    for (int x = 0; x < kLogicalW; ++x) {
      const int srcX = std::min(w - 1, (2 * x + 1) * w / (2 * kLogicalW));
      std::memcpy(&dst[(static_cast<std::size_t>(y) * kLogicalW + static_cast<std::size_t>(x)) * 4],
                  &src[(static_cast<std::size_t>(srcY) * static_cast<std::size_t>(w) + static_cast<std::size_t>(srcX)) * 4], 4);
    }
  }
  return out;
}

// ---------------------------------------------------------------- cached layers

float detailAmount(float px, float from, float full) { return std::clamp((px - from) / (full - from), 0.0f, 1.0f); }
// The pixel width of a number's digits side by side.
int numberWidth(const DigitAtlas& a, const std::string& number) {
  int total = 0;
  for (char ch : number)
    if (ch >= '0' && ch <= '9') total += a.w[ch - '0'];
  return total;
}
// The font size whose digits are kDigitHeight of a tile h pixels high (digits are about 0.72 em).
int digitSize(float h) { return std::max(4, static_cast<int>(std::lround(h * kDigitHeight / 0.72f))); }

void SdlRenderer::rebuildItem(LayerItem& it, Widget& w, const Affine2& rel) {
  it.version = w.version();
  it.rel = rel;
  it.depth = w.depth();
  it.local.clear();
  it.indices.clear();
  it.tex = buildGeometry(w, rel, it.local, it.indices);
  auto* s = dynamic_cast<Sprite*>(&w);
  it.quad = s && s->type() == Sprite::Type::Simple && it.local.size() == 4 && rel.b == 0 && rel.c == 0;
  it.detail.reset();
  if (s && s->detail()) it.detail = *s->detail();
  it.tint = w.color();
  it.visible = !it.local.empty() && it.tex != nullptr;
  if (!it.visible) {
    it.bounds = kNoRect;
    return;
  }
  FRect b{1e30f, 1e30f, -1e30f, -1e30f};
  for (const auto& v : it.local) {
    b.x0 = std::min(b.x0, v.position.x);
    b.y0 = std::min(b.y0, v.position.y);
    b.x1 = std::max(b.x1, v.position.x);
    b.y1 = std::max(b.y1, v.position.y);
  }
  it.bounds = b;
}

void SdlRenderer::binItem(Layer& L, std::uint64_t id, LayerItem& it) {
  it.bins.clear();
  if (!it.visible || L.binsStale) return;
  if (!L.binArea.contains(it.bounds)) {
    L.binsStale = true;  // outside the binned area: bin everything again
    return;
  }
  const float cw = (L.binArea.x1 - L.binArea.x0) / static_cast<float>(L.bx);
  const float ch = (L.binArea.y1 - L.binArea.y0) / static_cast<float>(L.by);
  const int i0 = std::clamp(static_cast<int>((it.bounds.x0 - L.binArea.x0) / cw), 0, L.bx - 1);
  const int i1 = std::clamp(static_cast<int>((it.bounds.x1 - L.binArea.x0) / cw), 0, L.bx - 1);
  const int j0 = std::clamp(static_cast<int>((it.bounds.y0 - L.binArea.y0) / ch), 0, L.by - 1);
  const int j1 = std::clamp(static_cast<int>((it.bounds.y1 - L.binArea.y0) / ch), 0, L.by - 1);
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const int k = j * L.bx + i;
      L.bins[static_cast<std::size_t>(k)].push_back(id);
      it.bins.push_back(k);
    }
}

void SdlRenderer::rebin(Layer& L) {
  FRect area = kNoRect;
  int n = 0;
  for (const auto& [id, it] : L.items)
    if (it.visible) {
      area = area.united(it.bounds);
      ++n;
    }
  const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<float>(n)) / 2), 1, 64);
  L.bx = L.by = side;
  // A little room around, so items that grow a bit stay inside.
  const float padX = std::max(1.0f, (area.x1 - area.x0) * 0.01f), padY = std::max(1.0f, (area.y1 - area.y0) * 0.01f);
  L.binArea = area.empty() ? FRect{0, 0, 1, 1} : FRect{area.x0 - padX, area.y0 - padY, area.x1 + padX, area.y1 + padY};
  L.bins.assign(static_cast<std::size_t>(side * side), {});
  L.binsStale = false;
  for (auto& [id, it] : L.items) binItem(L, id, it);
}

// A widget in the layer changed: rebuild it and remember where to draw again.
void SdlRenderer::touchItem(Layer& L, std::uint64_t id, LayerItem& it, Widget& w, const Affine2& rel) {
  const FRect before = it.visible ? it.bounds : kNoRect;
  rebuildItem(it, w, rel);
  ++stats_.widgetsRebuilt;
  if (!(before == it.bounds) && !L.binsStale) {
    for (int k : it.bins) std::erase(L.bins[static_cast<std::size_t>(k)], id);
    binItem(L, id, it);
  }
  if (!before.empty()) L.dirty.push_back(before);
  if (it.visible && !(before == it.bounds)) L.dirty.push_back(it.bounds);
  if (L.dirty.size() > 512) L.full = true;
}

void SdlRenderer::prepareLayer(Group& g) {
  Layer& L = layers_[g.key];
  L.seenFrame = frame_;
  const bool fresh = !L.valid && L.items.empty();
  const int rebuiltBefore = stats_.widgetsRebuilt;
  bool removed = false;
  if (L.items.size() < g.widgets.size()) L.items.reserve(g.widgets.size());
  for (auto& [w, rel] : g.widgets) {
    auto [pos, inserted] = L.items.try_emplace(w->componentId());
    LayerItem& it = pos->second;
    it.seenFrame = frame_;
    if (!inserted && it.version == w->version() && sameAffine(it.rel, rel)) continue;
    if (inserted) {
      rebuildItem(it, *w, rel);
      ++stats_.widgetsRebuilt;
      binItem(L, pos->first, it);
      if (it.visible) L.dirty.push_back(it.bounds);
      if (L.dirty.size() > 512) L.full = true;
    } else {
      touchItem(L, pos->first, it, *w, rel);
    }
  }
  // New pixels in a picture drawn in the layer: its rectangle again.
  for (std::uint64_t id : L.pictures) {
    auto it = L.items.find(id);
    if (it != L.items.end() && it->second.tex && it->second.visible && needsUpload(*it->second.tex))
      L.dirty.push_back(it->second.bounds);
  }
  if (L.items.size() != g.widgets.size()) {
    removed = true;
    std::erase_if(L.items, [&](auto& kv) {
      if (kv.second.seenFrame == frame_) return false;
      if (kv.second.visible) L.dirty.push_back(kv.second.bounds);
      return true;
    });
    L.binsStale = true;
    if (L.dirty.size() > 512) L.full = true;
  }
  if (stats_.widgetsRebuilt != rebuiltBefore || removed) {
    L.pictures.clear();
    for (const auto& [id, it] : L.items)
      if (it.tex && !it.tex->source.expired()) L.pictures.push_back(id);
  }
  if (fresh) L.full = true;
  if (!(L.background == g.cacheBackground)) {
    L.background = g.cacheBackground;
    L.full = true;
  }
  const bool moved = !sameAffine(L.toScreen, g.toScreen) || L.alpha != g.alpha || L.clip != g.clip;
  L.toScreen = g.toScreen;
  L.alpha = g.alpha;
  L.clip = g.clip;
  const float scale = std::sqrt(std::fabs(g.toScreen.a * g.toScreen.d - g.toScreen.b * g.toScreen.c));
  if (L.valid && !L.full) {
    const float drawnAt = std::sqrt(std::fabs(L.rasterScreen.a * L.rasterScreen.d - L.rasterScreen.b * L.rasterScreen.c));
    if (std::fabs(scale / drawnAt - 1) > 1e-4f) {
      // Zoomed: the texture is scaled meanwhile, and drawn again once the zoom stands still.
      if (scale == L.lastScale) L.full = true;
      else settlePending_ = true;
    }
  }
  bool slideNeeded = false;
  if (L.valid && !L.full && L.tw > 0) {
    // What is in view must lie inside what was drawn.
    if (L.binsStale) rebin(L);
    FRect view{0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)};
    if (L.clip) view = view.intersected(*L.clip);
    const FRect seen = mapRect(g.toScreen.inverse(), view).intersected(L.binArea);
    const FRect drawn = mapRect(L.rasterScreen.inverse(), {static_cast<float>(L.ox), static_cast<float>(L.oy),
                                                          static_cast<float>(L.ox + L.tw), static_cast<float>(L.oy + L.th)});
    if (!seen.empty() && !drawn.contains(seen)) {
      const FRect shrunk{seen.x0 + 0.5f, seen.y0 + 0.5f, seen.x1 - 0.5f, seen.y1 - 0.5f};
      if (!drawn.contains(shrunk)) {
        // Only moved (not zoomed): what was drawn is kept and just the part coming into view drawn.
        if (sameLinear(L.rasterScreen, g.toScreen)) slideNeeded = true;
        else L.full = true;
      }
    }
  }
  L.lastScale = scale;
  if (slideNeeded && !L.full && L.valid && !slide(L)) L.full = true;
  if (L.full || !L.valid) {
    rasterise(L);
    changed_ = true;
  } else if (!L.dirty.empty()) {
    redrawRects(L);
    changed_ = true;
  }
  if (moved) changed_ = true;
}

bool SdlRenderer::rasterise(Layer& L) {
  ++stats_.layersRasterised;
  if (L.binsStale) rebin(L);
  L.dirty.clear();
  L.full = false;
  L.valid = true;
  L.rasterScreen = L.toScreen;
  FRect view{0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)};
  if (L.clip) view = view.intersected(*L.clip);
  FRect region = L.binArea.empty() ? kNoRect : mapRect(L.toScreen, L.binArea);
  if (region.area() > 2.25f * static_cast<float>(frameW_) * static_cast<float>(frameH_)) {
    // Too big to keep whole: what is in view and a margin around it.
    const float mx = 0.25f * static_cast<float>(frameW_), my = 0.25f * static_cast<float>(frameH_);
    region = region.intersected({view.x0 - mx, view.y0 - my, view.x1 + mx, view.y1 + my});
  }
  if (region.empty()) {
    L.tw = L.th = 0;
    L.visibleItems = 0;
    return true;
  }
  const int ox = static_cast<int>(std::floor(region.x0)), oy = static_cast<int>(std::floor(region.y0));
  const int tw = static_cast<int>(std::ceil(region.x1)) - ox, th = static_cast<int>(std::ceil(region.y1)) - oy;
  if (!L.tex || L.tw != tw || L.th != th) {
    if (L.tex) SDL_DestroyTexture(L.tex);
    L.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
    if (!L.tex) {
      log(std::string("renderer: a cached layer could not be made: ") + SDL_GetError());
      L.tw = L.th = 0;
      return false;
    }
    SDL_SetTextureScaleMode(L.tex, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  }
  L.tw = tw;
  L.th = th;
  L.ox = ox;
  L.oy = oy;
  SDL_SetRenderTarget(r_, L.tex);
  SDL_RenderSetClipRect(r_, nullptr);
  const SDL_Color bg = toColor(L.background);
  SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(r_);
  Affine2 m = L.toScreen;
  m.tx -= static_cast<float>(ox);
  m.ty -= static_cast<float>(oy);
  const FRect local = mapRect(m.inverse(), {0, 0, static_cast<float>(tw), static_cast<float>(th)});
  std::vector<std::pair<std::uint64_t, LayerItem*>> items;
  for (auto& [id, it] : L.items)
    if (it.visible && it.bounds.overlaps(local)) items.emplace_back(id, &it);
  L.visibleItems = static_cast<int>(items.size());
  drawItems(L, items, m);
  SDL_SetRenderTarget(r_, frameTarget());
  return true;
}

// The view left what was drawn while the layer only moved: the drawn pixels are copied into a
// texture placed around the new view, in the same raster frame (so pixel for pixel), and only the
// strips the old one did not cover are drawn (by redrawRects). False if no texture could be made.
bool SdlRenderer::slide(Layer& L) {
  if (!L.tex) return false;
  if (L.binsStale) rebin(L);
  FRect view{0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)};
  if (L.clip) view = view.intersected(*L.clip);
  const FRect seen = mapRect(L.rasterScreen, mapRect(L.toScreen.inverse(), view));
  FRect region = L.binArea.empty() ? kNoRect : mapRect(L.rasterScreen, L.binArea);
  const float mx = 0.25f * static_cast<float>(frameW_), my = 0.25f * static_cast<float>(frameH_);
  region = region.intersected({seen.x0 - mx, seen.y0 - my, seen.x1 + mx, seen.y1 + my});
  if (region.empty()) return false;
  const int ox = static_cast<int>(std::floor(region.x0)), oy = static_cast<int>(std::floor(region.y0));
  const int tw = static_cast<int>(std::ceil(region.x1)) - ox, th = static_cast<int>(std::ceil(region.y1)) - oy;
  SDL_Texture* next = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
  if (!next) return false;
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  SDL_GetTextureScaleMode(L.tex, &mode);
  SDL_SetTextureScaleMode(next, mode);
  SDL_SetRenderTarget(r_, next);
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetTextureBlendMode(L.tex, SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(L.tex, 255);
  const SDL_Rect dst{L.ox - ox, L.oy - oy, L.tw, L.th};
  SDL_RenderCopy(r_, L.tex, nullptr, &dst);
  SDL_SetRenderTarget(r_, frameTarget());
  // What the old texture did not cover, in raster pixels: bands above and below it, and beside
  // it between them.
  const int x0 = ox, y0 = oy, x1 = ox + tw, y1 = oy + th;
  const int kx0 = std::clamp(L.ox, x0, x1), kx1 = std::clamp(L.ox + L.tw, x0, x1);
  const int ky0 = std::clamp(L.oy, y0, y1), ky1 = std::clamp(L.oy + L.th, y0, y1);
  std::vector<FRect> strips;
  auto strip = [&](int a0, int b0, int a1, int b1) {
    strips.push_back({static_cast<float>(a0), static_cast<float>(b0), static_cast<float>(a1), static_cast<float>(b1)});
  };
  if (kx0 >= kx1 || ky0 >= ky1) {
    strip(x0, y0, x1, y1);
  } else {
    if (ky0 > y0) strip(x0, y0, x1, ky0);
    if (y1 > ky1) strip(x0, ky1, x1, y1);
    if (kx0 > x0) strip(x0, ky0, kx0, ky1);
    if (x1 > kx1) strip(kx1, ky0, x1, ky1);
  }
  SDL_DestroyTexture(L.tex);
  L.tex = next;
  L.ox = ox;
  L.oy = oy;
  L.tw = tw;
  L.th = th;
  const Affine2 toPanel = L.rasterScreen.inverse();
  for (const FRect& r : strips) L.dirty.push_back(mapRect(toPanel, r));
  return true;
}

void SdlRenderer::redrawRects(Layer& L) {
  if (!L.tex || L.tw <= 0) {
    L.dirty.clear();
    return;
  }
  if (L.binsStale) rebin(L);
  Affine2 m = L.rasterScreen;
  m.tx -= static_cast<float>(L.ox);
  m.ty -= static_cast<float>(L.oy);
  const Affine2 inv = m.inverse();
  SDL_SetRenderTarget(r_, L.tex);
  const SDL_Color bg = toColor(L.background);
  std::vector<std::pair<std::uint64_t, LayerItem*>> items;
  for (const FRect& r : L.dirty) {
    const FRect px = padToPixels(mapRect(m, r)).intersected({0, 0, static_cast<float>(L.tw), static_cast<float>(L.th)});
    if (px.empty()) continue;
    const SDL_Rect sr = toSdlRect(px);
    SDL_RenderSetClipRect(r_, &sr);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(r_, &sr);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    const FRect local = mapRect(inv, px);
    items.clear();
    const float cw = (L.binArea.x1 - L.binArea.x0) / static_cast<float>(L.bx);
    const float ch = (L.binArea.y1 - L.binArea.y0) / static_cast<float>(L.by);
    const int i0 = std::clamp(static_cast<int>(std::floor((local.x0 - L.binArea.x0) / cw)), 0, L.bx - 1);
    const int i1 = std::clamp(static_cast<int>(std::floor((local.x1 - L.binArea.x0) / cw)), 0, L.bx - 1);
    const int j0 = std::clamp(static_cast<int>(std::floor((local.y0 - L.binArea.y0) / ch)), 0, L.by - 1);
    const int j1 = std::clamp(static_cast<int>(std::floor((local.y1 - L.binArea.y0) / ch)), 0, L.by - 1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        for (std::uint64_t id : L.bins[static_cast<std::size_t>(j * L.bx + i)]) {
          auto it = L.items.find(id);
          if (it != L.items.end() && it->second.visible && it->second.bounds.overlaps(local)) items.emplace_back(id, &it->second);
        }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.erase(std::unique(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), items.end());
    drawItems(L, items, m);
  }
  L.dirty.clear();
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderTarget(r_, frameTarget());
}

// Draws items (any order) into the layer's texture through m (panel space to texture pixels), in
// depth order; within one depth, every sprite first, then every tile's detail above them.
void SdlRenderer::drawItems(Layer& L, std::vector<std::pair<std::uint64_t, LayerItem*>>& items, const Affine2& m) {
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    if (a.second->depth != b.second->depth) return a.second->depth < b.second->depth;
    return a.first < b.first;
  });
  std::vector<SDL_Vertex> verts;
  std::vector<int> idx;
  TexRecord* current = nullptr;
  SDL_Texture* currentTex = nullptr;
  // Consecutive fills of one colour go out as one call.
  std::vector<SDL_Rect> fills;
  SDL_Color fillColor{0, 0, 0, 0};
  auto flushFills = [&] {
    if (fills.empty()) return;
    SDL_SetRenderDrawBlendMode(r_, fillColor.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, fillColor.r, fillColor.g, fillColor.b, fillColor.a);
    SDL_RenderFillRects(r_, fills.data(), static_cast<int>(fills.size()));
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    ++stats_.drawCalls;
    fills.clear();
  };
  auto flush = [&] {
    flushFills();
    if (!idx.empty() && currentTex) {
      SDL_RenderGeometry(r_, currentTex, verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()));
      ++stats_.drawCalls;
    }
    verts.clear();
    idx.clear();
  };
  auto use = [&](SDL_Texture* t) {
    if (t != currentTex) {
      flush();
      currentTex = t;
    }
  };
  auto fill = [&](const FRect& r, SDL_Color c) {
    if (c.a == 0 || r.empty()) return;
    if (!idx.empty()) flush();  // geometry queued before this fill draws first
    if (!fills.empty() && (c.r != fillColor.r || c.g != fillColor.g || c.b != fillColor.b || c.a != fillColor.a))
      flushFills();
    fillColor = c;
    const SDL_Rect sr = toSdlRect(r);
    // A column of like tiles comes in a row (x outer, y inner): one tall rectangle instead.
    if (!fills.empty()) {
      SDL_Rect& last = fills.back();
      if (last.x == sr.x && last.w == sr.w && sr.y <= last.y + last.h && sr.y + sr.h >= last.y) {
        // Translucent ones too: their overlap is then blended once, as one line should be.
        const int y0 = std::min(last.y, sr.y), y1 = std::max(last.y + last.h, sr.y + sr.h);
        last.y = y0;
        last.h = y1 - y0;
        return;
      }
    }
    fills.push_back(sr);
  };
  auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, SDL_Color c) {
    flushFills();  // fills queued before this quad draw first
    const int base = static_cast<int>(verts.size());
    verts.push_back({{x0, y0}, c, {u0, v0}});
    verts.push_back({{x1, y0}, c, {u1, v0}});
    verts.push_back({{x1, y1}, c, {u1, v1}});
    verts.push_back({{x0, y1}, c, {u0, v1}});
    for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
  };
  // A tile's snapped rectangle in texture pixels (y down).
  auto snapped = [&](const LayerItem& it) {
    FRect r = mapRect(m, it.bounds);
    return FRect{std::round(r.x0), std::round(r.y0), std::round(r.x1), std::round(r.y1)};
  };
  // Its true height: snapping makes some rows a pixel taller than others, and detail must not
  // change from row to row.
  auto trueHeight = [&](const LayerItem& it) {
    const FRect r = mapRect(m, it.bounds);
    return r.y1 - r.y0;
  };

  for (std::size_t start = 0; start < items.size();) {
    std::size_t end = start;
    while (end < items.size() && items[end].second->depth == items[start].second->depth) ++end;
    // Sprites.
    for (std::size_t k = start; k < end; ++k) {
      LayerItem& it = *items[k].second;
      ++stats_.layerItemsDrawn;
      if (it.detail && it.quad) {
        // A tile with detail is a plain square of its colour: a fill, far cheaper than a textured
        // quad on a software renderer.
        const float th = trueHeight(it);
        Color c = it.tint;
        if (it.detail->farColor.a > 0) c = mix(it.detail->farColor, it.tint, detailAmount(th, kNumberFrom, kNumberFull));
        // Tiles lie on the layer's background: a translucent one is that mixture, opaque, which
        // fills without blending and merges with its neighbours.
        const float a = std::clamp(c.a, 0.0f, 1.0f);
        c = {L.background.r + (c.r - L.background.r) * a, L.background.g + (c.g - L.background.g) * a,
             L.background.b + (c.b - L.background.b) * a, 1};
        fill(snapped(it), toColor(c));
        continue;
      }
      refresh(*it.tex);
      it.tex->lastUsed = frame_;
      if (!it.tex->tex) continue;
      if (current != it.tex.get()) {
        use(it.tex->tex);
        current = it.tex.get();
      }
      if (it.quad) {
        const FRect r = snapped(it);
        // The builder's corner order: (x0, y1), (x1, y1), (x1, y0), (x0, y0) in panel space.
        const auto& q = it.local;
        quad(r.x0, r.y0, r.x1, r.y1, q[0].tex_coord.x, q[0].tex_coord.y, q[2].tex_coord.x, q[2].tex_coord.y, q[0].color);
      } else {
        flushFills();
        const int base = static_cast<int>(verts.size());
        const bool snap = snapsToPixels(m, it.rel);
        for (SDL_Vertex v : it.local) {
          Vec2 p = m.apply({v.position.x, v.position.y});
          if (snap) p = {std::round(p.x), std::round(p.y)};
          v.position = {p.x, p.y};
          verts.push_back(v);
        }
        for (int i : it.indices) idx.push_back(base + i);
      }
    }
    // Hairlines on the left edges (a column's join into one), then on the bottom edges.
    const float lw = std::max(1.0f, std::round(scale_));
    for (int edge = 0; edge < 2; ++edge)
      for (std::size_t k = start; k < end; ++k) {
        LayerItem& it = *items[k].second;
        if (!it.detail || !it.quad || it.detail->line.a <= 0) continue;
        Color lc = it.detail->line;
        lc.a *= detailAmount(trueHeight(it), kLineFrom, kLineFull);
        if (lc.a <= 0) continue;
        const FRect r = snapped(it);
        if (edge == 0) fill({r.x0, r.y0, r.x0 + lw, r.y1}, toColor(lc));
        else fill({r.x0 + lw, r.y1 - lw, r.x1, r.y1}, toColor(lc));
      }
    // Outlines, inside the edges, as fills.
    for (std::size_t k = start; k < end; ++k) {
      LayerItem& it = *items[k].second;
      if (!it.detail || !it.quad || it.detail->outline.a <= 0) continue;
      const FRect r = snapped(it);
      const float w = std::max(1.0f, std::round(std::min(r.x1 - r.x0, r.y1 - r.y0) * 0.1f));
      const SDL_Color c = toColor(it.detail->outline);
      fill({r.x0, r.y0, r.x1, r.y0 + w}, c);
      fill({r.x0, r.y1 - w, r.x1, r.y1}, c);
      fill({r.x0, r.y0 + w, r.x0 + w, r.y1 - w}, c);
      fill({r.x1 - w, r.y0 + w, r.x1, r.y1 - w}, c);
    }
    // Numbers, from the digit atlases.
    for (std::size_t k = start; k < end; ++k) {
      LayerItem& it = *items[k].second;
      if (!it.detail || !it.quad) continue;
      const TileDetail& d = *it.detail;
      const FRect r = snapped(it);
      const float w = r.x1 - r.x0, h = r.y1 - r.y0, th = trueHeight(it);
      const float numberAlpha = d.ink.a * detailAmount(th, kNumberFrom, kNumberFull);
      if (numberAlpha <= 0 || d.number.empty()) continue;
      DigitAtlas* a = digitAtlas(digitSize(th));
      if (!a || a->h <= 0) continue;
      int total = numberWidth(*a, d.number);
      if (static_cast<float>(total) > w * kNumberWidth) {
        // Too wide for the tile (three digits): a smaller size.
        const int size = std::max(4, static_cast<int>(static_cast<float>(digitSize(th)) * w * kNumberWidth / static_cast<float>(total)));
        if (DigitAtlas* smaller = digitAtlas(size); smaller && smaller->h > 0) a = smaller;
        total = numberWidth(*a, d.number);
      }
      if (current != a->record.get()) {
        use(a->tex);
        current = a->record.get();
      }
      const float aw = static_cast<float>(a->texW), ah = static_cast<float>(a->texH);
      Color ic = d.ink;
      ic.a = numberAlpha;
      const SDL_Color c = toColor(ic);
      float x = std::round(r.x0 + (w - static_cast<float>(total)) / 2);
      const float y = std::round(r.y0 + (h - static_cast<float>(a->h)) / 2);
      for (char ch : d.number) {
        if (ch < '0' || ch > '9') continue;
        const int g = ch - '0';
        const float gw = static_cast<float>(a->w[g]);
        quad(x, y, x + gw, y + static_cast<float>(a->h), static_cast<float>(a->x[g]) / aw, 0,
             (static_cast<float>(a->x[g]) + gw) / aw, static_cast<float>(a->h) / ah, c);
        x += gw;
      }
    }
    start = end;
  }
  flush();
}

DigitAtlas* SdlRenderer::digitAtlas(int size) {
  if (auto it = digits_.find(size); it != digits_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (!text_) text_ = std::make_unique<TextRaster>();
  TextStyle style;
  style.size = size;
  style.bold = true;
  SDL_Surface* glyphs[10] = {};
  int top = 1 << 20, bottom = -1, height = 1 << 20, width = 0;
  for (int d = 0; d < 10; ++d) {
    glyphs[d] = text_->render(std::string(1, static_cast<char>('0' + d)), style, 0);
    SDL_Surface* g = glyphs[d];
    if (!g) continue;
    height = std::min(height, g->h);
    width += g->w;
    for (int y = 0; y < g->h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(g->pixels) + y * g->pitch;
      bool ink = false;
      for (int x = 0; x < g->w && !ink; ++x) ink = row[x * 4 + 3] > 40;
      if (ink) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  DigitAtlas a;
  a.h = bottom >= top ? bottom - top + 1 : 0;
  a.texW = width + 2 + 4;
  a.texH = std::max(a.h, 4);
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, a.texW, a.texH, 32, SDL_PIXELFORMAT_RGBA32);
  if (!canvas) {
    for (SDL_Surface* g : glyphs)
      if (g) SDL_FreeSurface(g);
    return nullptr;
  }
  SDL_memset(canvas->pixels, 0, static_cast<std::size_t>(canvas->pitch) * static_cast<std::size_t>(canvas->h));
  int x = 0;
  for (int d = 0; d < 10; ++d) {
    SDL_Surface* g = glyphs[d];
    a.x[d] = x;
    a.w[d] = g ? g->w : 0;
    if (!g) continue;
    for (int y = 0; y < a.h && top + y < std::min(height, g->h); ++y)
      std::memcpy(static_cast<std::uint8_t*>(canvas->pixels) + y * canvas->pitch + x * 4,
                  static_cast<const std::uint8_t*>(g->pixels) + (top + y) * g->pitch, static_cast<std::size_t>(g->w) * 4);
    x += g->w;
    SDL_FreeSurface(g);
  }
  a.whiteX = x + 2;
  for (int y = 0; y < 4; ++y)
    std::memset(static_cast<std::uint8_t*>(canvas->pixels) + y * canvas->pitch + a.whiteX * 4, 255, 16);
  auto rec = std::make_shared<TexRecord>();
  rec->tex = SDL_CreateTextureFromSurface(r_, canvas);
  SDL_FreeSurface(canvas);
  if (!rec->tex) return nullptr;
  SDL_SetTextureBlendMode(rec->tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(rec->tex, SDL_ScaleModeNearest);
  rec->w = a.texW;
  rec->h = a.texH;
  a.tex = rec->tex;
  a.record = rec;
  a.lastUsed = frame_;
  return &digits_.emplace(size, std::move(a)).first->second;
}

FRect SdlRenderer::layerScreenRect(const Layer& L, const FRect& local) const { return mapRect(L.toScreen, local); }

// The frame rectangle a layer covers with opaque pixels, shrunk to whole pixels, if it does.
std::optional<FRect> SdlRenderer::opaqueRect(const Layer& L) const {
  if (!L.valid || !L.tex || L.tw <= 0 || L.alpha < 1) return std::nullopt;
  const Affine2 k = L.toScreen * L.rasterScreen.inverse();
  if (std::fabs(k.b) > 1e-6f || std::fabs(k.c) > 1e-6f) return std::nullopt;
  FRect d = mapRect(k, {static_cast<float>(L.ox), static_cast<float>(L.oy), static_cast<float>(L.ox + L.tw),
                        static_cast<float>(L.oy + L.th)});
  d = {std::ceil(d.x0) + 1, std::ceil(d.y0) + 1, std::floor(d.x1) - 1, std::floor(d.y1) - 1};
  if (L.clip) d = d.intersected(*L.clip);
  if (d.empty()) return std::nullopt;
  return d;
}

void SdlRenderer::composeLayer(Layer& L, const std::optional<FRect>& area) {
  if (!L.valid || !L.tex || L.tw <= 0 || L.alpha <= 0) return;
  std::optional<FRect> clip = L.clip;
  if (area) clip = clip ? clip->intersected(*area) : *area;
  if (clip) {
    const SDL_Rect r = toSdlRect(*clip);
    if (r.w <= 0 || r.h <= 0) return;
    SDL_RenderSetClipRect(r_, &r);
  } else {
    SDL_RenderSetClipRect(r_, nullptr);
  }
  const Affine2 k = L.toScreen * L.rasterScreen.inverse();
  const FRect src{static_cast<float>(L.ox), static_cast<float>(L.oy), static_cast<float>(L.ox + L.tw),
                  static_cast<float>(L.oy + L.th)};
  if (L.alpha < 1) {
    SDL_SetTextureBlendMode(L.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(L.tex, static_cast<Uint8>(std::lround(L.alpha * 255)));
  } else {
    SDL_SetTextureBlendMode(L.tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(L.tex, 255);
  }
  ++stats_.drawCalls;
  if (std::fabs(k.b) < 1e-6f && std::fabs(k.c) < 1e-6f) {
    const FRect d = mapRect(k, src);
    if (std::fabs(k.a - 1) < 1e-5f && std::fabs(k.d - 1) < 1e-5f) {
      // Not scaled: a straight copy, pixel for pixel.
      const SDL_Rect dst{static_cast<int>(std::lround(d.x0)), static_cast<int>(std::lround(d.y0)), L.tw, L.th};
      SDL_RenderCopy(r_, L.tex, nullptr, &dst);
    } else {
      // Only the source pixels that land in view: the software renderer scales whatever it is
      // given, so a board zoomed far in would cost the whole enlarged layer every frame.
      const FRect view = (clip ? *clip : FRect{0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)})
                             .intersected(d);
      if (view.empty()) return;
      const float sx = (d.x1 - d.x0) / static_cast<float>(L.tw), sy = (d.y1 - d.y0) / static_cast<float>(L.th);
      const int x0 = std::clamp(static_cast<int>(std::floor((view.x0 - d.x0) / sx)), 0, L.tw);
      const int x1 = std::clamp(static_cast<int>(std::ceil((view.x1 - d.x0) / sx)), x0, L.tw);
      const int y0 = std::clamp(static_cast<int>(std::floor((view.y0 - d.y0) / sy)), 0, L.th);
      const int y1 = std::clamp(static_cast<int>(std::ceil((view.y1 - d.y0) / sy)), y0, L.th);
      if (x1 <= x0 || y1 <= y0) return;
      // Whole source pixels, so the scale and the placement stay exactly those of the full copy.
      const SDL_Rect part{x0, y0, x1 - x0, y1 - y0};
      const SDL_FRect dst{d.x0 + static_cast<float>(x0) * sx, d.y0 + static_cast<float>(y0) * sy,
                          static_cast<float>(x1 - x0) * sx, static_cast<float>(y1 - y0) * sy};
      SDL_RenderCopyF(r_, L.tex, &part, &dst);
    }
    return;
  }
  const Vec2 p[4] = {k.apply({src.x0, src.y0}), k.apply({src.x1, src.y0}), k.apply({src.x1, src.y1}), k.apply({src.x0, src.y1})};
  const SDL_Color white{255, 255, 255, 255};
  SDL_Vertex v[4] = {{{p[0].x, p[0].y}, white, {0, 0}}, {{p[1].x, p[1].y}, white, {1, 0}},
                     {{p[2].x, p[2].y}, white, {1, 1}}, {{p[3].x, p[3].y}, white, {0, 1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, L.tex, v, 4, idx, 6);
}

}  // namespace
}  // namespace engine

namespace engine {

std::unique_ptr<Renderer> Renderer::create(SDL_Renderer* target) {
  if (!target) return nullptr;
  SDL_RenderSetLogicalSize(target, kLogicalW, kLogicalH);
  SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
  return std::make_unique<SdlRenderer>(target, nullptr);
}

std::unique_ptr<Renderer> Renderer::createHeadless(int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    log(std::string("renderer: headless surface could not be made: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    log(std::string("renderer: software renderer could not be made: ") + SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  return std::make_unique<SdlRenderer>(r, surface);
}

}  // namespace engine
