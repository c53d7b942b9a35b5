// The change log's fast path: the widgets and objects it names since the last frame are placed
// again alone (a changed widget rebuilt, an object's subtree walked by itself, a widget that went
// away dropped), and the frame is redrawn inside the rectangles they cover. Anything it cannot
// place so (a camera or a panel that changed, a widget moving to another panel, an unnamed change)
// leaves the frame to the full walk.
#include "engine/gfx/renderer/sdl_renderer.h"

namespace engine::rendering {

namespace {

bool underCamera(const GameObject& o) {
  for (const GameObject* g = &o; g; g = g->transform.parent())
    if (g->getComponent<Camera>()) return true;
  return false;
}

// The object opens a group of the walk: an enabled camera or panel on it.
bool opensGroup(const GameObject& o, bool* cachedPanel) {
  bool opens = false;
  for (const auto& comp : o.components()) {
    const int role = comp->drawRole();
    if ((role != 2 && role != 3) || !static_cast<const Behaviour*>(comp.get())->enabled()) continue;
    opens = true;
    if (role == 3 && cachedPanel) *cachedPanel = static_cast<const Panel*>(comp.get())->cached;
  }
  return opens;
}

bool drawsGroups(const GameObject& o) {
  for (const auto& comp : o.components())
    if (comp->drawRole() == 2 || comp->drawRole() == 3) return true;
  return false;
}

bool shownFrom(const GameObject* o) {
  for (; o; o = o->transform.parent())
    if (o->destroyed() || !o->activeSelf()) return false;
  return true;
}

}  // namespace

// Where o's widgets are drawn now: the group above it and their transforms in it, as the walk
// would find them. False when the walk must decide (o holds a camera or a panel, or its group was
// not drawn last frame).
bool SdlRenderer::subtreeChanges(GameObject& o, std::vector<Replacement>& out) {
  Affine2 rel;  // from below the group down to o's parent
  GameObject* group = nullptr;
  bool cached = false;
  for (GameObject* p = o.transform.parent(); p; p = p->transform.parent()) {
    if (opensGroup(*p, &cached)) {
      group = p;
      break;
    }
    rel = p->transform.localMatrix() * rel;
  }
  const bool shown = shownFrom(o.transform.parent());
  Replacement at;
  at.group = group ? group->id() : 0;
  at.layer = cached;
  // A hidden object draws nothing wherever it is (what it drew goes); a shown one needs its group.
  if (shown && (!group || (cached ? !layers_.count(group->id()) : !panels_.count(group->id())))) return false;
  return collect(o, rel, shown, at, out);
}

bool SdlRenderer::collect(GameObject& o, const Affine2& parentRel, bool shown, const Replacement& at,
                          std::vector<Replacement>& out) {
  if (drawsGroups(o)) return false;
  shown = shown && !o.destroyed() && o.activeSelf();
  const Affine2 rel = parentRel * o.transform.localMatrix();
  for (const auto& comp : o.components()) {
    if (comp->drawRole() != 1) continue;
    auto* w = static_cast<Widget*>(comp.get());
    Replacement r = at;
    r.id = w->componentId();
    r.widget = shown && w->enabled() ? w : nullptr;
    r.rel = rel;
    out.push_back(r);
  }
  for (GameObject* child : o.transform.children())
    if (!collect(*child, rel, shown, at, out)) return false;
  return true;
}

// A camera or panel object that changed: it moved, zoomed, faded or clipped anew, and the groups
// at and below it are placed again where they now are (its own widgets too, should it have new
// ones). False when it opens or closes a group, so that the groups drawn change (the walk decides).
bool SdlRenderer::regrouped(GameObject& o, std::vector<Replacement>& out) {
  bool cached = false;
  if (!shownFrom(&o) || !opensGroup(o, &cached)) return false;
  auto step = std::find_if(steps_.begin(), steps_.end(), [&](const DrawStep& d) { return d.key == o.id(); });
  if (step == steps_.end() || step->layer != cached) return false;
  for (const auto& comp : o.components()) {
    if (comp->drawRole() != 1) continue;
    auto* w = static_cast<Widget*>(comp.get());
    Replacement r;
    r.id = w->componentId();
    r.widget = w->enabled() ? w : nullptr;
    r.group = o.id();
    r.layer = cached;
    out.push_back(r);
  }
  return true;
}

// Where a group's panel now lies on the frame, with its opacity and clip, as the walk finds them.
bool SdlRenderer::groupFrame(GameObject& go, Affine2& toScreen, float& alpha, std::optional<FRect>& clip) const {
  std::vector<GameObject*> path;  // from go up to its camera's object
  const Camera* camera = nullptr;
  for (GameObject* p = &go; p && !camera; p = p->transform.parent()) {
    path.push_back(p);
    if (auto* c = p->getComponent<Camera>(); c && c->enabled()) camera = c;
  }
  if (!camera) return false;
  const Affine2 camWorld = path.back()->transform.worldMatrix();
  const float s = camera->orthographicSize > 0 ? camera->orthographicSize.get() : 1.0f;
  const float k = scale_ / s;
  const Affine2 view{k, 0, 0, -k, frameW_ / 2.0f - camWorld.tx * k, frameH_ / 2.0f + camWorld.ty * k};
  alpha = 1;
  clip.reset();
  Affine2 world = camWorld;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (it != path.rbegin()) world = world * (*it)->transform.localMatrix();
    auto* p = (*it)->getComponent<Panel>();
    if (!p) continue;
    alpha *= p->alpha;
    if (p->enabled() && p->clipping) {
      FRect r = mapRect(view * world, {p->clipMin.x, p->clipMin.y, p->clipMax.x, p->clipMax.y});
      if (clip) r = r.intersected(*clip);
      clip = r;
    }
  }
  toScreen = view * world;
  return true;
}

// The frame rectangle a layer's texture covers now.
FRect SdlRenderer::composedRect(const Layer& L) const {
  if (!L.valid || !L.tex || L.tw <= 0) return kNoRect;
  FRect r = mapRect(L.toScreen * L.rasterScreen.inverse(), {static_cast<float>(L.ox), static_cast<float>(L.oy),
                                                            static_cast<float>(L.ox + L.tw), static_cast<float>(L.oy + L.th)});
  if (L.clip) r = r.intersected(*L.clip);
  return r;
}

// Places again every group at or below one of the changed group objects (and, while a zoom
// waits to settle, every layer).
bool SdlRenderer::reframe(Engine& engine, const std::vector<GameObject*>& groups, bool settling) {
  for (const DrawStep& step : steps_) {
    GameObject* go = engine.objectById(step.key);
    if (!go) return false;
    bool below = settling && step.layer;
    for (GameObject* p = go; p && !below; p = p->transform.parent())
      below = std::find(groups.begin(), groups.end(), p) != groups.end();
    if (!below) continue;
    Affine2 toScreen;
    float alpha = 1;
    std::optional<FRect> clip;
    if (!groupFrame(*go, toScreen, alpha, clip)) return false;
    if (step.layer) {
      auto lt = layers_.find(step.key);
      if (lt == layers_.end()) return false;
      Layer& L = lt->second;
      markFrameDirty(composedRect(L));
      frameLayer(L, toScreen, alpha, clip);
      markFrameDirty(composedRect(L));
      continue;
    }
    auto pt = panels_.find(step.key);
    if (pt == panels_.end()) return false;
    PanelCache& pc = pt->second;
    if (sameAffine(pc.toScreen, toScreen) && pc.alpha == alpha && pc.clip == clip) continue;
    for (const auto& [id, e] : pc.entries)
      if (e.visible) markFrameDirty(e.screen);
    pc.toScreen = toScreen;
    pc.alpha = alpha;
    pc.clip = clip;
    for (auto& b : pc.batches) {
      for (Entry* e : b.members) place(pc, *e, b);
      b.idxDirty = true;
    }
    for (const auto& [id, e] : pc.entries)
      if (e.visible) markFrameDirty(e.screen);
  }
  return true;
}

// Reads the log into replacements, checking (before anything changes) that each can be placed
// without the walk.
bool SdlRenderer::gatherChanges(Engine& engine, std::vector<Replacement>& out, std::vector<GameObject*>& groups) {
  const std::uint64_t epoch = renderEpoch();
  std::uint64_t named = 0;
  std::vector<std::uint64_t> objects;
  for (const RenderChange& c : renderChanges()) {
    if (c.epoch <= lastEpoch_) continue;
    ++named;
    if (c.kind == RenderChange::Kind::Object) {
      objects.push_back(c.id);
      continue;
    }
    auto* w = static_cast<Widget*>(engine.componentById(c.id));
    auto pl = places_.find(c.id);
    if (pl == places_.end()) {
      // Not drawn last frame: its object is placed as a whole.
      if (w) objects.push_back(w->gameObject().id());
      continue;
    }
    Replacement r;
    r.id = c.id;
    r.widget = w;  // null: gone
    r.group = pl->second.panel;
    r.layer = pl->second.layer;
    if (r.widget) {
      if (r.layer) {
        auto lt = layers_.find(r.group);
        if (lt == layers_.end()) return false;
        auto it = lt->second.items.find(c.id);
        if (it == lt->second.items.end()) return false;
        r.rel = it->second.rel;
      } else {
        auto pt = panels_.find(r.group);
        if (pt == panels_.end()) return false;
        auto et = pt->second.entries.find(c.id);
        if (et == pt->second.entries.end()) return false;
        r.rel = et->second.rel;
      }
    }
    out.push_back(r);
  }
  if (named != epoch - lastEpoch_) return false;
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  for (std::uint64_t id : objects) {
    GameObject* o = engine.objectById(id);
    if (!o || !underCamera(*o)) continue;
    if (drawsGroups(*o)) {
      if (!regrouped(*o, out)) return false;
      groups.push_back(o);
      continue;
    }
    if (!subtreeChanges(*o, out)) return false;
  }
  // A widget still drawn must stay in the group it was drawn in.
  for (const Replacement& r : out) {
    if (!r.widget) continue;
    auto pl = places_.find(r.id);
    if (pl != places_.end() && (pl->second.panel != r.group || pl->second.layer != r.layer)) return false;
  }
  return true;
}

void SdlRenderer::dropPlaced(std::uint64_t id, const Place& where, ChangeWork& work) {
  if (where.layer) {
    auto lt = layers_.find(where.panel);
    if (lt == layers_.end()) return;
    Layer& L = lt->second;
    auto it = L.items.find(id);
    if (it == L.items.end()) return;
    if (it->second.visible) {
      L.dirty.push_back(it->second.bounds);
      --L.visibleItems;
    }
    for (int k : it->second.bins) std::erase(L.bins[static_cast<std::size_t>(k)], id);
    std::erase(L.pictures, id);
    L.items.erase(it);
    if (L.dirty.size() > 512) L.full = true;
    work.touch(L);
    return;
  }
  auto pt = panels_.find(where.panel);
  if (pt == panels_.end()) return;
  PanelCache& pc = pt->second;
  auto et = pc.entries.find(id);
  if (et == pc.entries.end()) return;
  if (et->second.visible) markFrameDirty(et->second.screen);
  pc.entries.erase(et);
  work.relayout(pc);
}

void SdlRenderer::placeInLayer(const Replacement& r, ChangeWork& work) {
  Layer& L = layers_.find(r.group)->second;
  auto [pos, inserted] = L.items.try_emplace(r.id);
  LayerItem& it = pos->second;
  it.seenFrame = frame_;
  if (inserted) {
    rebuildItem(it, *r.widget, r.rel);
    ++stats_.widgetsRebuilt;
    binItem(L, r.id, it);
    if (it.visible) {
      L.dirty.push_back(it.bounds);
      ++L.visibleItems;
    }
    if (it.tex && !it.tex->source.expired()) L.pictures.push_back(r.id);
    if (L.dirty.size() > 512) L.full = true;
  } else if (it.version != r.widget->version() || !sameAffine(it.rel, r.rel)) {
    touchItem(L, r.id, it, *r.widget, r.rel);
  } else {
    return;
  }
  work.touch(L);
}

void SdlRenderer::placeInPanel(const Replacement& r, ChangeWork& work) {
  PanelCache& pc = panels_.find(r.group)->second;
  auto [pos, inserted] = pc.entries.try_emplace(r.id);
  Entry& e = pos->second;
  e.seenFrame = frame_;
  Widget& w = *r.widget;
  if (!inserted && e.built && e.version == w.version() && sameAffine(e.rel, r.rel) && e.depth == w.depth()) return;
  const FRect before = e.visible ? e.screen : kNoRect;
  const std::size_t oldCount = e.local.size();
  const TexRecord* oldTex = e.tex.get();
  const bool oldFill = e.fill;
  const int oldDepth = e.depth;
  rebuild(e, w, r.rel);
  ++stats_.widgetsRebuilt;
  markFrameDirty(before);
  if (inserted || e.depth != oldDepth || e.local.size() != oldCount || e.tex.get() != oldTex || e.batch < 0 ||
      e.fill != oldFill) {
    work.relayout(pc);
    work.placed.emplace_back(&pc, r.id);
    return;
  }
  Batch& b = pc.batches[static_cast<std::size_t>(e.batch)];
  const bool wasVisible = e.visible;
  place(pc, e, b);
  if (wasVisible != e.visible) b.idxDirty = true;
  if (e.visible) markFrameDirty(e.screen);
}

// The change log names every change since the last frame: just those widgets are placed again
// and their rectangles redrawn. False when a full walk is needed.
bool SdlRenderer::fastPath(Engine& engine) {
  std::vector<Replacement> changes;
  std::vector<GameObject*> groups;
  if (!gatherChanges(engine, changes, groups)) return false;
  const bool settling = settlePending_;
  settlePending_ = false;  // set again by a layer whose zoom still runs
  frameDirty_.clear();
  ChangeWork work;
  for (const Replacement& r : changes) {
    if (!r.widget) {
      if (auto pl = places_.find(r.id); pl != places_.end()) {
        dropPlaced(r.id, pl->second, work);
        places_.erase(pl);
      }
      continue;
    }
    places_[r.id] = {r.group, r.layer, frame_};
    if (r.layer) placeInLayer(r, work);
    else placeInPanel(r, work);
  }
  for (PanelCache* pc : work.panels) {
    // Drawing order: by depth, then by id, as a walk orders them.
    std::vector<std::pair<int, std::uint64_t>> order;
    order.reserve(pc->entries.size());
    for (const auto& [id, e] : pc->entries) order.emplace_back(e.depth, id);
    std::sort(order.begin(), order.end());
    pc->order.clear();
    for (const auto& [depth, id] : order) pc->order.push_back(id);
    layoutPanel(*pc);
  }
  for (const auto& [pc, id] : work.placed) {
    auto et = pc->entries.find(id);
    if (et != pc->entries.end() && et->second.visible) markFrameDirty(et->second.screen);
  }
  if ((!groups.empty() || settling) && !reframe(engine, groups, settling)) {
    redrawAll_ = true;
    return false;
  }
  for (auto& [key, pc] : panels_) reindex(pc);
  for (Layer* L : work.layers) {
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
  countInView();
  if (frameDirty_.empty()) {
    stats_.reusedFrame = true;
    return true;
  }
  stats_.partial = true;
  drawFrame(frameDirty_);
  return true;
}

void SdlRenderer::countInView() {
  int n = 0;
  for (const DrawStep& s : steps_) {
    if (s.layer) {
      if (auto lt = layers_.find(s.key); lt != layers_.end()) n += lt->second.visibleItems;
    } else if (auto pt = panels_.find(s.key); pt != panels_.end()) {
      for (const Batch& b : pt->second.batches) n += b.visibleCount;
    }
  }
  widgetsInView_ = n;
}

}  // namespace engine::rendering
