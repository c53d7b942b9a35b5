// The frame: its size in real pixels, the walk of the scene into camera passes and panel groups,
// and the drawing of the frame, whole or inside rectangles (the change log's fast path, which
// spares the walk, is change_log.cpp).
#include "engine/gfx/renderer/sdl_renderer.h"

#include "engine/core/log.h"

namespace engine::rendering {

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
  // The logical screen is 1280 high and as wide as the output's shape: the frame fills the output,
  // no bars.
  float s = static_cast<float>(outH) / kLogicalH;
  if (!(s > 0)) s = 1;
  int w = std::max(1, outW), h = std::max(1, outH);
  if (!surface_ && frameTexFailed_) {
    // Drawn in logical pixels and scaled by SDL.
    s = 1;
    w = Screen::widthFor(outW, outH);
    h = kLogicalH;
  }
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
      frameW_ = Screen::widthFor(outW, outH);
      frameH_ = kLogicalH;
      SDL_RenderSetLogicalSize(r_, frameW_, frameH_);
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
  SDL_RenderClear(r_);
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
  if (haveFrame_ && !invalid_ && !verify) done = fastPath(engine);
  if (!done) {
    if (verify) stats_.checked = true;
    else stats_.walked = true;
    changed_ = false;
    fullPath(engine);
    if (verify && changed_) log("renderer: something drawn changed without notice (a vector component written directly?)");
  }
  renderChanges().clear();
  lastEpoch_ = renderEpoch();
  stats_.widgetsDrawn = widgetsInView_;
  if (frame_ % 60 == 0) evict();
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

  // Places are written over, not made anew: a board of ten thousand widgets would otherwise
  // allocate as many every frame it is walked. One left from an earlier frame is harmless (the
  // fast path checks that a widget is still where its place says) and swept out when they pile up.
  std::size_t placed = 0;
  auto placeAll = [&](const Group& g) {
    for (const auto& [w, rel] : g.widgets) places_[w->componentId()] = {g.key, g.cached, frame_};
    placed += g.widgets.size();
  };
  std::vector<std::uint64_t> order;
  steps_.clear();
  settlePending_ = false;
  for (auto& pass : cameras_) {
    std::stable_sort(pass.groups.begin(), pass.groups.end(), [](const Group& a, const Group& b) { return a.depth < b.depth; });
    for (auto& g : pass.groups) {
      if (g.cached) prepareLayer(g);
      else prepareGroup(g);
      placeAll(g);
      steps_.push_back({g.key, g.cached});
      order.push_back(g.key * 2 + (g.cached ? 1 : 0));
    }
  }
  if (places_.size() > 2 * placed + 1024) std::erase_if(places_, [&](const auto& kv) { return kv.second.seen != frame_; });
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

}  // namespace engine::rendering
