// Cached layers (Panel::cached): a panel's widgets drawn into a texture of their own, binned by area
// so one rectangle can be drawn again without visiting every item; rasterised whole on a new board
// or a settled zoom, slid when the view only moved, and composed into the frame (scaled meanwhile
// while a zoom runs). Board tiles are drawn as fills with their hairlines, outlines and numbers.
#include "engine/gfx/renderer/sdl_renderer.h"

#include "engine/core/log.h"

namespace engine::rendering {

// ---------------------------------------------------------------- cached layers

namespace {

float detailAmount(float px, float from, float full) { return std::clamp((px - from) / (full - from), 0.0f, 1.0f); }

}  // namespace

// Calls f(id, item) for each visible item whose bounds overlap local (panel space), through the
// bins; an item in several bins is visited once for each.
template <class F>
static void eachItemIn(Layer& L, const FRect& local, F f) {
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
        if (it != L.items.end() && it->second.visible && it->second.bounds.overlaps(local)) f(id, it->second);
      }
}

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
  frameLayer(L, g.toScreen, g.alpha, g.clip);
}

// Places the layer where its panel now is: slid, scaled meanwhile while a zoom runs, drawn again
// at the new size once the zoom stands still, and the rectangles that changed redrawn.
void SdlRenderer::frameLayer(Layer& L, const Affine2& toScreen, float alpha, const std::optional<FRect>& clip) {
  const bool moved = !sameAffine(L.toScreen, toScreen) || L.alpha != alpha || L.clip != clip;
  L.toScreen = toScreen;
  L.alpha = alpha;
  L.clip = clip;
  const float scale = std::sqrt(std::fabs(toScreen.a * toScreen.d - toScreen.b * toScreen.c));
  bool settled = false;
  if (L.valid && !L.full) {
    const float drawnAt = std::sqrt(std::fabs(L.rasterScreen.a * L.rasterScreen.d - L.rasterScreen.b * L.rasterScreen.c));
    if (std::fabs(scale / drawnAt - 1) > 1e-4f) {
      // Zoomed: the texture is scaled meanwhile, and drawn again once the zoom stands still, a
      // band a frame (a zoom that moves on again drops what was begun).
      if (scale == L.lastScale) settled = true;
      else settlePending_ = true;
    }
  }
  if (L.next && (!settled || !sameAffine(L.nextScreen, toScreen))) L.dropNext();
  bool slideNeeded = false;
  if (L.valid && !L.full && L.tw > 0) {
    // What is in view must lie inside what was drawn.
    if (L.binsStale) rebin(L);
    FRect view{0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)};
    if (L.clip) view = view.intersected(*L.clip);
    const FRect seen = mapRect(toScreen.inverse(), view).intersected(L.binArea);
    const FRect drawn = mapRect(L.rasterScreen.inverse(), {static_cast<float>(L.ox), static_cast<float>(L.oy),
                                                          static_cast<float>(L.ox + L.tw), static_cast<float>(L.oy + L.th)});
    if (!seen.empty() && !drawn.contains(seen)) {
      const FRect shrunk{seen.x0 + 0.5f, seen.y0 + 0.5f, seen.x1 - 0.5f, seen.y1 - 0.5f};
      if (!drawn.contains(shrunk)) {
        // Only moved (not zoomed): what was drawn is kept and just the part coming into view drawn.
        if (sameLinear(L.rasterScreen, toScreen)) slideNeeded = true;
        else L.full = true;
      }
    }
  }
  L.lastScale = scale;
  if (slideNeeded && !L.full && L.valid && !slide(L)) L.full = true;
  if (L.full || !L.valid) {
    rasterise(L);
    changed_ = true;
    return;
  }
  if (!L.dirty.empty()) {
    redrawRects(L);
    changed_ = true;
  }
  if (settled) stepRaster(L);
  if (moved) changed_ = true;
}

// The texture rectangle (frame pixels) a raster at the layer's present place covers: the whole
// layer, or what is in view and a margin when the whole is too big to keep. False: nothing.
bool SdlRenderer::rasterRegion(const Layer& L, int& ox, int& oy, int& tw, int& th) const {
  FRect view{0, 0, static_cast<float>(frameW_), static_cast<float>(frameH_)};
  if (L.clip) view = view.intersected(*L.clip);
  FRect region = L.binArea.empty() ? kNoRect : mapRect(L.toScreen, L.binArea);
  if (region.area() > 2.25f * static_cast<float>(frameW_) * static_cast<float>(frameH_)) {
    const float mx = 0.25f * static_cast<float>(frameW_), my = 0.25f * static_cast<float>(frameH_);
    region = region.intersected({view.x0 - mx, view.y0 - my, view.x1 + mx, view.y1 + my});
  }
  if (region.empty()) return false;
  ox = static_cast<int>(std::floor(region.x0));
  oy = static_cast<int>(std::floor(region.y0));
  tw = static_cast<int>(std::ceil(region.x1)) - ox;
  th = static_cast<int>(std::ceil(region.y1)) - oy;
  return true;
}

// One band of the settled zoom's raster; the last one puts it in the old one's place.
void SdlRenderer::stepRaster(Layer& L) {
  if (L.binsStale) rebin(L);
  if (!L.next) {
    if (!rasterRegion(L, L.nox, L.noy, L.ntw, L.nth)) return;
    L.next = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, L.ntw, L.nth);
    if (!L.next) {
      L.full = true;  // drawn whole next frame, as before
      settlePending_ = true;
      return;
    }
    SDL_SetTextureScaleMode(L.next, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    L.nextScreen = L.toScreen;
    L.nextRow = 0;
  }
  const int band = (L.nth + kRasterBands - 1) / kRasterBands;
  Affine2 m = L.nextScreen;
  m.tx -= static_cast<float>(L.nox);
  m.ty -= static_cast<float>(L.noy);
  SDL_Texture* old = L.tex;
  L.tex = L.next;  // drawRegion draws into L.tex
  drawRegion(L, m, {0, static_cast<float>(L.nextRow), static_cast<float>(L.ntw), static_cast<float>(std::min(L.nth, L.nextRow + band))},
             L.ntw, L.nth);
  L.tex = old;
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderTarget(r_, frameTarget());
  L.nextRow += band;
  changed_ = true;
  if (L.nextRow < L.nth) {
    settlePending_ = true;
    return;
  }
  ++stats_.layersRasterised;
  if (L.tex) SDL_DestroyTexture(L.tex);
  L.tex = L.next;
  L.next = nullptr;
  L.rasterScreen = L.nextScreen;
  L.ox = L.nox;
  L.oy = L.noy;
  L.tw = L.ntw;
  L.th = L.nth;
}

bool SdlRenderer::rasterise(Layer& L) {
  ++stats_.layersRasterised;
  L.dropNext();
  if (L.binsStale) rebin(L);
  L.dirty.clear();
  L.full = false;
  L.valid = true;
  L.rasterScreen = L.toScreen;
  int ox = 0, oy = 0, tw = 0, th = 0;
  if (!rasterRegion(L, ox, oy, tw, th)) {
    L.tw = L.th = 0;
    L.visibleItems = 0;
    return true;
  }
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
  // Each strip grows to the whole of the items it cuts: a scaled picture drawn in two parts is
  // sampled a little differently from one drawn whole, which a smooth thumbnail shows as a seam.
  const Affine2 toPanel = L.rasterScreen.inverse();
  for (const FRect& r : strips) L.dirty.push_back(wholeItems(L, mapRect(toPanel, r)));
  return true;
}

FRect SdlRenderer::wholeItems(Layer& L, const FRect& local) const {
  if (L.bx <= 0 || L.by <= 0) return local;
  FRect out = local;
  eachItemIn(L, local, [&](std::uint64_t, const LayerItem& it) { out = out.united(it.bounds); });
  return out;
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
  for (const FRect& r : L.dirty) drawRegion(L, m, mapRect(m, r), L.tw, L.th);
  if (L.next && L.nextRow > 0) {
    // The settled raster being drawn takes the change too, where its bands are done.
    Affine2 n = L.nextScreen;
    n.tx -= static_cast<float>(L.nox);
    n.ty -= static_cast<float>(L.noy);
    SDL_Texture* old = L.tex;
    L.tex = L.next;
    for (const FRect& r : L.dirty) drawRegion(L, n, mapRect(n, r), L.ntw, L.nth);
    L.tex = old;
  }
  L.dirty.clear();
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderTarget(r_, frameTarget());
}

// Clears the texture pixels px (of L.tex, tw x th, drawn through m) to the background and draws
// the items over them.
void SdlRenderer::drawRegion(Layer& L, const Affine2& m, const FRect& area, int tw, int th) {
  const FRect px = padToPixels(area).intersected({0, 0, static_cast<float>(tw), static_cast<float>(th)});
  if (px.empty()) return;
  SDL_SetRenderTarget(r_, L.tex);
  const SDL_Color bg = toColor(L.background);
  const SDL_Rect sr = toSdlRect(px);
  SDL_RenderSetClipRect(r_, &sr);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
  SDL_RenderFillRect(r_, &sr);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  const FRect local = mapRect(m.inverse(), px);
  std::vector<std::pair<std::uint64_t, LayerItem*>> items;
  eachItemIn(L, local, [&](std::uint64_t id, LayerItem& it) { items.emplace_back(id, &it); });
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  items.erase(std::unique(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), items.end());
  drawItems(L, items, m);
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
    // Corner flags: a triangle each, coloured from the white block of a digit atlas (any size has one).
    for (std::size_t k = start; k < end; ++k) {
      LayerItem& it = *items[k].second;
      if (!it.detail || !it.quad || it.detail->flag.a <= 0) continue;
      DigitAtlas* a = digitAtlas(digitSize(trueHeight(it)));
      if (!a) continue;
      if (current != a->record.get()) {
        use(a->tex);
        current = a->record.get();
      }
      flushFills();
      const FRect r = snapped(it);
      const float leg = std::min(r.x1 - r.x0, r.y1 - r.y0) * it.detail->flagLeg;
      const SDL_FPoint uv{(static_cast<float>(a->whiteX) + 2) / static_cast<float>(a->texW), 2 / static_cast<float>(a->texH)};
      const SDL_Color c = toColor(it.detail->flag);
      const int base = static_cast<int>(verts.size());
      verts.push_back({{r.x1 - leg, r.y0}, c, uv});
      verts.push_back({{r.x1, r.y0}, c, uv});
      verts.push_back({{r.x1, r.y0 + leg}, c, uv});
      for (int i : {0, 1, 2}) idx.push_back(base + i);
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

}  // namespace engine::rendering
