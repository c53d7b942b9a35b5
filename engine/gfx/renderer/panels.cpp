// Plain panels: each keeps its widgets' quads grouped into batches of one texture (one draw call
// each), rewrites a changed widget's quads in place and culls what lies out of view or under an
// opaque layer; and the geometry of every widget kind (simple, sliced and filled sprites, labels,
// texture widgets).
#include "engine/gfx/renderer/sdl_renderer.h"

#include <numbers>
#include "engine/ui/atlas.h"

namespace engine::rendering {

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
    if (software_) {
      drawBatchAsCopies(b, area);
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
    ++stats_.batchesDrawn;
  }
}

namespace {

// Whether v is one upright, unflipped quad of one colour that samples whole texels of a tw x th
// texture: then it is a copy of a texture rectangle. Gives the source and destination.
bool asCopy(const SDL_Vertex* v, int tw, int th, SDL_Rect& src, SDL_FRect& dst) {
  float x0 = v[0].position.x, y0 = v[0].position.y, x1 = x0, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, v[i].position.x);
    y0 = std::min(y0, v[i].position.y);
    x1 = std::max(x1, v[i].position.x);
    y1 = std::max(y1, v[i].position.y);
  }
  const SDL_Vertex *lo = nullptr, *hi = nullptr;
  for (int i = 0; i < 4; ++i) {
    const SDL_Color& c = v[i].color;
    if (c.r != v[0].color.r || c.g != v[0].color.g || c.b != v[0].color.b || c.a != v[0].color.a) return false;
    const bool left = v[i].position.x == x0, right = v[i].position.x == x1;
    const bool top = v[i].position.y == y0, bottom = v[i].position.y == y1;
    if (!(left || right) || !(top || bottom)) return false;  // turned
    if (left && top) lo = &v[i];
    if (right && bottom) hi = &v[i];
  }
  if (!lo || !hi || x1 <= x0 || y1 <= y0) return false;
  const float u0 = lo->tex_coord.x * static_cast<float>(tw), t0 = lo->tex_coord.y * static_cast<float>(th);
  const float u1 = hi->tex_coord.x * static_cast<float>(tw), t1 = hi->tex_coord.y * static_cast<float>(th);
  if (u1 <= u0 || t1 <= t0) return false;  // flipped
  auto whole = [](float f) { return std::fabs(f - std::round(f)) < 1e-3f; };
  if (!whole(u0) || !whole(t0) || !whole(u1) || !whole(t1)) return false;
  src = {static_cast<int>(std::lround(u0)), static_cast<int>(std::lround(t0)), static_cast<int>(std::lround(u1 - u0)),
         static_cast<int>(std::lround(t1 - t0))};
  dst = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

}  // namespace

// SDL's software renderer maps every textured triangle texel by texel; an upright quad drawn as a
// copy of a rectangle is a blit, several times faster. Quads that are not (turned, flipped, a pie
// of a filled sprite) go as geometry, in their place in the drawing order.
void SdlRenderer::drawBatchAsCopies(Batch& b, const std::optional<FRect>& area) {
  refresh(*b.tex);
  b.tex->lastUsed = frame_;
  SDL_Texture* tex = b.tex->tex;
  if (!tex) return;
  ++stats_.batchesDrawn;
  std::vector<int>& pending = geometryScratch_;
  pending.clear();
  auto flush = [&] {
    if (pending.empty()) return;
    SDL_RenderGeometry(r_, tex, b.verts.data(), static_cast<int>(b.verts.size()), pending.data(), static_cast<int>(pending.size()));
    ++stats_.drawCalls;
    pending.clear();
  };
  for (Entry* e : b.members) {
    if (!e->visible || (area && !e->screen.overlaps(*area))) continue;
    SDL_Rect src;
    SDL_FRect dst;
    const SDL_Vertex* v = &b.verts[e->vStart];
    if (e->local.size() == 4 && e->indices.size() == 6 && asCopy(v, b.tex->w, b.tex->h, src, dst)) {
      flush();
      const SDL_Color c = v[0].color;
      SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(tex, c.a);
      SDL_RenderCopyF(r_, tex, &src, &dst);
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
      ++stats_.drawCalls;
    } else {
      for (int i : e->indices) pending.push_back(static_cast<int>(e->vStart) + i);
    }
  }
  flush();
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

namespace {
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
}  // namespace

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


}  // namespace engine::rendering
