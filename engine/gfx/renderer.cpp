#include "engine/gfx/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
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
  auto pixels = readPixels();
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

constexpr int kScreenW = 720, kScreenH = 1280;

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

SDL_Color toColor(const Color& c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

struct FRect {
  float x0, y0, x1, y1;  // SDL screen space, y down
  bool operator==(const FRect&) const = default;
};

// A widget's quads in its panel's space, and where they sit in the panel's batches.
struct Entry {
  std::uint64_t version = 0;
  Affine2 rel;
  bool built = false;
  std::shared_ptr<TexRecord> tex;
  std::vector<SDL_Vertex> local;
  std::vector<int> indices;  // into local
  int batch = -1;
  std::size_t vStart = 0;
  bool visible = false;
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

// What one frame's walk of the scene found.
struct Group {
  std::uint64_t key;  // the panel's object id
  int depth = 0;
  std::size_t order = 0;
  float alpha = 1;
  Affine2 toScreen;
  std::optional<FRect> clip;
  std::vector<std::pair<Widget*, Affine2>> widgets;
};
struct CameraPass {
  int depth = 0;
  Affine2 view;
  std::size_t order = 0;
  std::vector<Group> groups;
};

class SdlRenderer final : public Renderer {
 public:
  SdlRenderer(SDL_Renderer* r, SDL_Surface* ownedSurface) : r_(r), surface_(ownedSurface) {}
  ~SdlRenderer() override {
    if (frameTex_) SDL_DestroyTexture(frameTex_);
    panels_.clear();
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
    clear();
    present();
  }
  void present() override { SDL_RenderPresent(r_); }
  std::optional<Texture> readPixels() override;
  const RenderStats& stats() const override { return stats_; }

 private:
  void clear() {
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
  }
  void showFrame();
  void walk(GameObject& o, int cam, int group, const Affine2& parentWorld, const Affine2& parentRel,
            float alpha, const std::optional<FRect>& clip);
  void prepareGroup(Group& g);
  void drawGroup(Group& g);
  bool needsUpload(const TexRecord& rec) const;
  void rebuild(Entry& e, Widget& w, const Affine2& rel);
  void place(PanelCache& pc, Entry& e, Batch& b, const Group& g);
  std::shared_ptr<TexRecord> textureFor(const std::shared_ptr<Texture>& t);
  void refresh(TexRecord& rec);
  std::shared_ptr<TexRecord> labelTexture(const Label& label, int align);
  void evict();

  SDL_Renderer* r_;
  SDL_Surface* surface_;
  RenderStats stats_;
  std::uint64_t frame_ = 0;
  std::vector<CameraPass> cameras_;
  std::unordered_map<std::uint64_t, PanelCache> panels_;
  std::unordered_map<const Texture*, std::shared_ptr<TexRecord>> textures_;
  std::unordered_map<std::string, std::shared_ptr<TexRecord>> labels_;
  std::unique_ptr<TextRaster> text_;
  // The last frame's picture, shown again while the render epoch stands still.
  SDL_Texture* frameTex_ = nullptr;
  bool frameTexFailed_ = false;
  std::uint64_t lastEpoch_ = 0;
  std::uint64_t stillFrames_ = 0;
  bool changed_ = false;
  bool haveFrame_ = false;
  std::vector<std::uint64_t> lastOrder_;  // the panels drawn last frame, in order
};

void SdlRenderer::walk(GameObject& o, int cam, int group, const Affine2& parentWorld, const Affine2& parentRel,
                       float alpha, const std::optional<FRect>& parentClip) {
  if (o.destroyed() || !o.activeSelf()) return;
  const Affine2 local = o.transform.localMatrix();
  const Affine2 world = parentWorld * local;
  Affine2 rel = parentRel * local;
  std::optional<FRect> clip = parentClip;

  if (auto* c = o.getComponent<Camera>(); c && c->enabled()) {
    // World to screen (y down): the camera's position sits at the screen centre.
    const float s = c->orthographicSize > 0 ? c->orthographicSize.get() : 1.0f;
    CameraPass pass;
    pass.depth = c->depth;
    pass.order = cameras_.size();
    pass.view = {1 / s, 0, 0, -1 / s, kScreenW / 2.0f - world.tx / s, kScreenH / 2.0f + world.ty / s};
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
    if (auto* p = o.getComponent<Panel>()) {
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
        rel = {};
        if (p->clipping) {
          const Affine2& m = g.toScreen;
          const Vec2 q[4] = {m.apply(p->clipMin), m.apply({p->clipMax.x, p->clipMin.y}), m.apply(p->clipMax),
                             m.apply({p->clipMin.x, p->clipMax.y})};
          FRect r{q[0].x, q[0].y, q[0].x, q[0].y};
          for (const Vec2& v : q) {
            r.x0 = std::min(r.x0, v.x);
            r.y0 = std::min(r.y0, v.y);
            r.x1 = std::max(r.x1, v.x);
            r.y1 = std::max(r.y1, v.y);
          }
          if (clip)
            r = {std::max(r.x0, clip->x0), std::max(r.y0, clip->y0), std::min(r.x1, clip->x1), std::min(r.y1, clip->y1)};
          clip = r;
        }
        g.clip = clip;
      }
    }
    Group& g = pass.groups[static_cast<std::size_t>(group)];
    for (const auto& comp : o.components()) {
      auto* w = dynamic_cast<Widget*>(comp.get());
      if (w && w->enabled()) g.widgets.emplace_back(w, rel);
    }
  }
  for (GameObject* child : o.transform.children()) walk(*child, cam, group, world, rel, alpha, clip);
}


void SdlRenderer::render(Engine& engine) {
  const std::uint64_t epoch = renderEpoch();
#ifndef NDEBUG
  // Debug builds redraw now and then to catch changes that did not bump the epoch.
  const bool verify = lastEpoch_ == epoch && frameTex_ && ++stillFrames_ % 30 == 0;
#else
  const bool verify = false;
#endif
  if (frameTex_ && lastEpoch_ == epoch && !verify) {
    // Nothing that is drawn changed: show the last picture again.
    const int drawn = stats_.widgetsDrawn;
    stats_ = {};
    stats_.widgetsDrawn = drawn;
    showFrame();
    stats_.drawCalls = 1;
    stats_.reusedFrame = true;
    return;
  }
  ++frame_;
  stats_ = {};
  changed_ = false;
  if (!frameTex_ && !frameTexFailed_) {
    frameTex_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
    if (frameTex_) {
      SDL_SetTextureBlendMode(frameTex_, SDL_BLENDMODE_NONE);
    } else {
      frameTexFailed_ = true;
      log(std::string("renderer: no frame texture, every frame is drawn in full: ") + SDL_GetError());
    }
  }
  cameras_.clear();
  engine.forEachObject([&](GameObject& o) {
    if (!o.transform.parent()) walk(o, -1, -1, Affine2{}, Affine2{}, 1, std::nullopt);
  });
  std::stable_sort(cameras_.begin(), cameras_.end(), [](const CameraPass& a, const CameraPass& b) { return a.depth < b.depth; });
  std::vector<std::uint64_t> order;
  for (auto& pass : cameras_) {
    std::stable_sort(pass.groups.begin(), pass.groups.end(), [](const Group& a, const Group& b) { return a.depth < b.depth; });
    for (auto& g : pass.groups) {
      prepareGroup(g);
      order.push_back(g.key);
    }
  }
  if (order != lastOrder_) changed_ = true;
  lastOrder_ = std::move(order);
  // The epoch moved but nothing drawn changed (a hidden spinner turned, say): keep the picture.
  const bool redraw = changed_ || !frameTex_ || !haveFrame_;
  if (redraw) {
    if (frameTex_) SDL_SetRenderTarget(r_, frameTex_);
    clear();
    for (auto& pass : cameras_)
      for (auto& g : pass.groups) drawGroup(g);
    haveFrame_ = frameTex_ != nullptr;
  } else {
    stats_.drawCalls = 1;
    stats_.reusedFrame = true;
  }
  SDL_RenderSetClipRect(r_, nullptr);
  // Panels that no longer exist drop their geometry.
  const std::size_t panelsBefore = panels_.size();
  std::erase_if(panels_, [&](const auto& kv) { return kv.second.seenFrame != frame_; });
  if (panels_.size() != panelsBefore) changed_ = true;
  if (frame_ % 60 == 0) evict();
  if (verify && changed_) log("renderer: something drawn changed without notice (a vector component written directly?)");
  lastEpoch_ = epoch;
  if (frameTex_) {
    SDL_SetRenderTarget(r_, nullptr);
    showFrame();
  }
}

bool SdlRenderer::needsUpload(const TexRecord& rec) const {
  auto src = rec.source.lock();
  if (!src) return false;
  return !rec.tex || rec.version != src->version() || rec.pointFilter != src->pointFilter || rec.w != src->width() ||
         rec.h != src->height();
}

void SdlRenderer::showFrame() {
  SDL_RenderSetClipRect(r_, nullptr);
  // A window needs its letterbox bars cleared; the headless surface is covered whole by the copy.
  if (!surface_) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
  }
  SDL_RenderCopy(r_, frameTex_, nullptr, nullptr);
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
    rebuild(e, *w, rel);
    ++stats_.widgetsRebuilt;
    if (e.local.size() != oldCount || e.tex.get() != oldTex || e.batch < 0) layout = true;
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
    pc.batches.clear();
    pc.order.clear();
    for (auto& [w, rel] : g.widgets) {
      pc.order.push_back(w->componentId());
      Entry& e = pc.entries[w->componentId()];
      e.batch = -1;
      if (e.local.empty() || !e.tex) continue;
      if (pc.batches.empty() || pc.batches.back().tex != e.tex) pc.batches.push_back(Batch{e.tex, {}, {}, {}, 0, false});
      Batch& b = pc.batches.back();
      e.batch = static_cast<int>(pc.batches.size()) - 1;
      e.vStart = b.verts.size();
      b.verts.resize(b.verts.size() + e.local.size());
      b.members.push_back(&e);
      place(pc, e, b, g);
      b.idxDirty = true;
    }
    pc.placed = true;
  } else if (moved) {
    for (auto& b : pc.batches) {
      for (Entry* e : b.members) place(pc, *e, b, g);
      b.idxDirty = true;
    }
  } else {
    // Same vertex counts: the changed quads are rewritten in place; the index list is redone
    // only when one of them came into or went out of view.
    for (Entry* e : dirty) {
      if (e->batch < 0) continue;
      Batch& b = pc.batches[static_cast<std::size_t>(e->batch)];
      const bool wasVisible = e->visible;
      place(pc, *e, b, g);
      if (wasVisible != e->visible) b.idxDirty = true;
    }
  }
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
  for (auto& b : pc.batches)
    if (!b.idx.empty() && needsUpload(*b.tex)) changed_ = true;
}

void SdlRenderer::drawGroup(Group& g) {
  PanelCache& pc = panels_[g.key];
  if (g.clip) {
    const FRect& c = *g.clip;
    SDL_Rect r{static_cast<int>(std::floor(c.x0)), static_cast<int>(std::floor(c.y0)),
               static_cast<int>(std::ceil(c.x1) - std::floor(c.x0)), static_cast<int>(std::ceil(c.y1) - std::floor(c.y0))};
    if (r.w <= 0 || r.h <= 0) return;  // clipped away entirely
    SDL_RenderSetClipRect(r_, &r);
  } else {
    SDL_RenderSetClipRect(r_, nullptr);
  }
  for (auto& b : pc.batches) {
    if (b.idx.empty()) continue;
    refresh(*b.tex);
    b.tex->lastUsed = frame_;
    if (!b.tex->tex) continue;
    SDL_RenderGeometry(r_, b.tex->tex, b.verts.data(), static_cast<int>(b.verts.size()), b.idx.data(),
                       static_cast<int>(b.idx.size()));
    ++stats_.drawCalls;
    stats_.widgetsDrawn += b.visibleCount;
  }
}

// Writes the entry's vertices into its batch in screen space and decides whether it can be seen.
void SdlRenderer::place(PanelCache& pc, Entry& e, Batch& b, const Group& g) {
  const Affine2& m = g.toScreen;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (std::size_t i = 0; i < e.local.size(); ++i) {
    SDL_Vertex v = e.local[i];
    const Vec2 p = m.apply({v.position.x, v.position.y});
    v.position = {p.x, p.y};
    v.color.a = static_cast<Uint8>(std::lround(v.color.a * std::clamp(g.alpha, 0.0f, 1.0f)));
    b.verts[e.vStart + i] = v;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  FRect view{0, 0, static_cast<float>(kScreenW), static_cast<float>(kScreenH)};
  if (g.clip) view = {std::max(view.x0, g.clip->x0), std::max(view.y0, g.clip->y0), std::min(view.x1, g.clip->x1),
                      std::min(view.y1, g.clip->y1)};
  bool anyAlpha = false;
  for (const auto& v : e.local) anyAlpha = anyAlpha || v.color.a > 0;
  e.visible = anyAlpha && g.alpha > 0 && x1 > view.x0 && x0 < view.x1 && y1 > view.y0 && y0 < view.y1;
  (void)pc;
}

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
  e.built = true;
  e.local.clear();
  e.indices.clear();
  e.tex.reset();
  const Vec2 mn = w.localMin(), mx = w.localMax();
  geo::Builder out{e.local, e.indices, rel, toColor(w.color())};

  if (auto* s = dynamic_cast<Sprite*>(&w)) {
    const Atlas& atlas = Atlas::main();
    const AtlasSprite* sp = atlas.find(s->spriteName());
    if (!sp || sp->page < 0 || sp->page >= static_cast<int>(atlas.pages().size())) return;
    const auto& page = atlas.pages()[static_cast<std::size_t>(sp->page)];
    e.tex = textureFor(page);
    if (!e.tex) return;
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
    e.tex = labelTexture(*l, align);
    if (!e.tex) return;
    const float tw = static_cast<float>(e.tex->w), th = static_cast<float>(e.tex->h);
    float x0 = align < 0 ? mn.x : align > 0 ? mx.x - tw : (mn.x + mx.x - tw) / 2;
    float y0 = (mn.y + mx.y - th) / 2;
    x0 = std::round(x0);
    y0 = std::round(y0);
    out.color = SDL_Color{255, 255, 255, toColor(w.color()).a};
    out.quad(x0, y0, x0 + tw, y0 + th, 0, 1, 1, 0);
  } else if (auto* t = dynamic_cast<TextureWidget*>(&w)) {
    if (!t->texture() || t->texture()->empty()) return;
    e.tex = textureFor(t->texture());
    if (!e.tex) return;
    out.quad(mn.x, mn.y, mx.x, mx.y, 0, 1, 1, 0);
  }
}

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
  style.size = label.fontSize();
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
}

std::optional<Texture> SdlRenderer::readPixels() {
  SDL_Rect vp;
  SDL_RenderGetViewport(r_, &vp);
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  const int w = std::max(1, static_cast<int>(std::lround(vp.w * sx))), h = std::max(1, static_cast<int>(std::lround(vp.h * sy)));
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) {
    log(std::string("renderer: pixels could not be read: ") + SDL_GetError());
    return std::nullopt;
  }
  // Nearest resample to the logical screen (a window may be any size), bottom row first.
  Texture out(kScreenW, kScreenH);
  auto& dst = out.mutableBytes();
  for (int y = 0; y < kScreenH; ++y) {
    const int srcY = std::min(h - 1, (kScreenH - 1 - y) * h / kScreenH);
    for (int x = 0; x < kScreenW; ++x) {
      const int srcX = std::min(w - 1, x * w / kScreenW);
      std::memcpy(&dst[(static_cast<std::size_t>(y) * kScreenW + static_cast<std::size_t>(x)) * 4],
                  &px[(static_cast<std::size_t>(srcY) * static_cast<std::size_t>(w) + static_cast<std::size_t>(srcX)) * 4], 4);
    }
  }
  return out;
}

}  // namespace
}  // namespace engine

namespace engine {

std::unique_ptr<Renderer> Renderer::create(SDL_Renderer* target) {
  if (!target) return nullptr;
  SDL_RenderSetLogicalSize(target, kScreenW, kScreenH);
  SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
  return std::make_unique<SdlRenderer>(target, nullptr);
}

std::unique_ptr<Renderer> Renderer::createHeadless() {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_ARGB8888);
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
