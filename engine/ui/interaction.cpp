/*
 * Finds the touchable object under a screen point and turns the primary pointer's press and
 * release into calls on that object's Pressables. Colliders join a per-engine list when they awake
 * and leave it when destroyed, and the hit test walks that list rather than the scene. A point
 * goes through the object's nearest camera into the world, then through the inverse of the
 * object's matrix, so rectangles are compared in local space. UiInput::update() holds the pressed
 * object from press to release and clicks it only if a second hit test finds it again; the static
 * pointer query reads the state kept there.
 */
#include "engine/ui/interaction.h"

#include <tuple>
#include <vector>

#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_space.h"
#include "engine/ui/widget.h"

namespace engine {

// ---------------------------------------------------------------- screen to local space

Camera* cameraOf(const GameObject& obj) {
  for (const GameObject* g = &obj; g; g = g->transform.parent())
    if (auto* c = g->getComponent<Camera>()) return c;
  return nullptr;
}

Panel* panelOf(const GameObject& obj) {
  for (const GameObject* g = &obj; g; g = g->transform.parent())
    if (auto* p = g->getComponent<Panel>()) return p;
  return nullptr;
}

namespace {

std::optional<Vec2> worldToLocal(const GameObject& obj, Vec2 world) {
  Affine2 m = obj.transform.worldMatrix();
  if (m.a * m.d - m.b * m.c == 0) return std::nullopt;  // scaled to nothing: not touchable
  return m.inverse().apply(world);
}

bool inside(Vec2 p, Vec2 min, Vec2 max) { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }

}  // namespace

std::optional<Vec2> screenToLocal(const GameObject& obj, Vec2 screen) {
  Camera* cam = cameraOf(obj);
  if (!cam || !cam->enabled()) return std::nullopt;
  return worldToLocal(obj, cam->screenToWorld(screen));
}

// Each clipping panel from the object up to the root must contain the point, not just the nearest
// one. Every test runs in that panel's own space, so a scaled or rotated panel clips correctly,
// and a point on the edge counts as inside.
bool insideClips(const GameObject& obj, Vec2 screen) {
  Camera* cam = cameraOf(obj);
  if (!cam) return false;
  Vec2 world = cam->screenToWorld(screen);
  for (const GameObject* g = &obj; g; g = g->transform.parent()) {
    const auto* p = g->getComponent<Panel>();
    if (!p || !p->clipping) continue;
    auto local = worldToLocal(*g, world);
    if (!local || !inside(*local, p->clipMin, p->clipMax)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- colliders and buttons

void Collider::awake() { AwakeList<Collider>::add(this); }
void Collider::onDestroy() { AwakeList<Collider>::remove(this); }
void UiInput::awake() { AwakeList<UiInput>::add(this); }
void UiInput::onDestroy() { AwakeList<UiInput>::remove(this); }

void Collider::localRect(Vec2& min, Vec2& max) const {
  if (useWidgetRect) {
    if (const auto* w = gameObject().getComponent<Widget>()) {
      min = w->localMin();
      max = w->localMax();
      return;
    }
  }
  // Also reached when useWidgetRect is set but the object has no Widget. The default size of 100
  // around centre 0 gives -50 to 50 on both axes.
  min = center - size * 0.5f;
  max = center + size * 0.5f;
}

void Button::onClick() {
  if (!isEnabled || method.empty()) return;
  // A target that was set and has died means nothing happens, not a call on ourselves.
  GameObject* t = target.id() != 0 ? target.get() : &gameObject();
  if (!t || !t->activeInHierarchy()) return;
  t->sendMessage(method);
}

void ButtonScale::onPress(bool pressed) {
  TrackedVec3& s = transform().localScale;
  // held_ keeps a repeated press from taking the enlarged scale as the base (1.1 would grow to
  // 1.21), and a release without a press from writing a stale base.
  if (pressed && !held_) {
    base_ = s;
    s = Vec3{base_.x * pressedScale.x, base_.y * pressedScale.y, base_.z * pressedScale.z};
    held_ = true;
  } else if (!pressed && held_) {
    s = base_;
    held_ = false;
  }
}

// ---------------------------------------------------------------- hit test and press routing

namespace {

// The Pressable behaviours on exactly this object (not its children), skipping removed ones.
std::vector<Pressable*> pressablesOn(GameObject& obj) {
  std::vector<Pressable*> out;
  for (Pressable* p : obj.getComponentsInChildren<Pressable>(true))
    if (&p->gameObject() == &obj) out.push_back(p);
  return out;
}

UiInput* sceneUiInput() {
  if (!Engine::hasCurrent()) return nullptr;
  for (UiInput* u : AwakeList<UiInput>::of(Engine::current()))
    if (u->enabled() && !u->gameObject().destroyed() && u->gameObject().activeInHierarchy()) return u;
  return nullptr;
}

}  // namespace

GameObject* UiInput::hitTest(Vec2 screen) {
  if (!Engine::hasCurrent()) return nullptr;
  Engine& e = Engine::current();
  GameObject* best = nullptr;
  // Camera depth, panel depth, widget depth, creation order: the largest tuple is on top.
  std::tuple<int, int, int, std::uint64_t> bestKey{};
  for (Collider* c : AwakeList<Collider>::of(e)) {
    if (!c->enabled()) continue;
    GameObject& obj = c->gameObject();
    if (obj.destroyed() || !obj.activeInHierarchy()) continue;
    Camera* cam = cameraOf(obj);
    if (!cam || !cam->enabled()) continue;
    auto local = screenToLocal(obj, screen);
    if (!local) continue;
    Vec2 min, max;
    c->localRect(min, max);
    if (!inside(*local, min, max) || !insideClips(obj, screen)) continue;
    const Panel* panel = panelOf(obj);
    const Widget* widget = obj.getComponent<Widget>();
    // Tuples compare left to right, so a collider on a camera of depth 1 beats one on depth 0
    // whatever their panel and widget depths. The unique id settles full ties.
    std::tuple<int, int, int, std::uint64_t> key{cam->depth.get(), panel ? panel->depth.get() : 0, widget ? widget->depth() : 0,
                                                 obj.id()};
    // The !best test lets the first hit in even when its depths are negative and its key is below
    // the all-zero starting key.
    if (!best || key > bestKey) {
      best = &obj;
      bestKey = key;
    }
  }
  return best;
}

void UiInput::update() {
  seenFrame_ = engine().frameCount();
  InputState& in = engine().input();
  const Vec2 pos = in.mousePosition();
  if (in.mouseButtonDown(0)) {
    cancelled_ = false;
    pressed_ = {};
    pressHit_ = false;
    if (GameObject* hit = hitTest(pos)) {
      pressed_ = hit;
      // Kept apart from pressed_, because the object may die while the pointer is held and the
      // press must still count as one on the UI. It is set before the callbacks so they already
      // see it.
      pressHit_ = true;
      for (Pressable* p : pressablesOn(*hit))
        if (p->enabled()) p->onPress(true);
    }
  }
  if (in.mouseButtonUp(0) && pressHit_) {
    pressHit_ = false;
    // Recorded before the early returns below, so pointerOverUi() stays true for this frame even
    // if the object has died or the click is cancelled.
    releaseFrame_ = engine().frameCount();
    // A scroll view may only now see that this press became a drag; let it look first.
    for (ScrollView* sv : AwakeList<ScrollView>::of(engine()))
      if (sv->enabled() && !sv->gameObject().destroyed() && sv->gameObject().activeInHierarchy()) sv->trackPointer();
    GameObject* obj = pressed_.get();
    pressed_ = {};
    if (!obj) return;
    // Release reaches every pressable, enabled or not, so press effects always undo.
    for (Pressable* p : pressablesOn(*obj)) p->onPress(false);
    // The fresh hit test comes after the release calls, so an object that they covered, disabled
    // or hid gets no click.
    if (cancelled_ || obj->destroyed() || hitTest(pos) != obj) return;
    for (Pressable* p : pressablesOn(*obj)) {
      if (obj->destroyed() || !obj->activeInHierarchy()) break;  // an earlier click closed it
      if (p->enabled()) p->onClick();
    }
  }
}

bool UiInput::pointerOverUi() {
  UiInput* ui = sceneUiInput();
  if (!ui) return false;
  Engine& e = Engine::current();
  InputState& in = e.input();
  // Callers updated before the UiInput this frame still get this frame's answer.
  if (ui->seenFrame_ != e.frameCount() && in.mouseButtonDown(0)) return hitTest(in.mousePosition()) != nullptr;
  // For a release in frame 120, pressHit_ still answers before update() runs and releaseFrame_
  // answers after it; in frame 121 both are false unless a new press has landed.
  return ui->pressHit_ || ui->releaseFrame_ == e.frameCount();
}

}  // namespace engine
