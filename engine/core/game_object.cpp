/*
 * Places scene objects in a 2D tree and answers questions about them by walking parent links.
 * World matrices, active state and load survival are worked out on each call, so nothing here goes
 * stale after a move, and the cost grows with depth. Changes to the tree, the active flag or the
 * components bump the render epoch. Activation changes and new components are then handed to the
 * Engine. Named messages run over one object's behaviours, and references look their object up by
 * id on each use.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/engine.h"

namespace engine {

Affine2 Affine2::inverse() const {
  float det = a * d - b * c;
  // A zero scale on either axis gives det 0. The identity comes back instead of a division by
  // zero, so setPosition() under such a parent stores the world x and y as local ones.
  if (det == 0) return {};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

void Transform::setParent(GameObject* parent, bool keepWorld) {
  if (parent == parent_ || parent == self_) return;
  for (GameObject* p = parent; p; p = p->transform.parent_)
    if (p == self_) return;  // would make a cycle
  // Read before detaching, because position() goes through the old parent.
  Vec3 world = position();
  // An object leaving a parent may leave a camera's view: only a fresh object's move is told by name.
  const bool fresh = parent_ == nullptr;
  detachFromParent();
  parent_ = parent;
  if (parent_) parent_->transform.children_.push_back(self_);
  if (fresh && self_) bumpRenderEpochFor(RenderChange::Kind::Object, self_->id());
  else bumpRenderEpoch();
  if (keepWorld) setPosition(world);
}

void Transform::detachFromParent() {
  if (!parent_) return;
  // Search from both ends at once: pools and boards move children at either end.
  auto& sib = parent_->transform.children_;
  // The unsearched range is [lo, hi). With five children the pairs tried are 0 and 4, 1 and 3,
  // then 2 twice. Erasing keeps the siblings' order.
  std::size_t lo = 0, hi = sib.size();
  while (lo < hi) {
    if (sib[lo] == self_) {
      sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(lo));
      break;
    }
    if (sib[hi - 1] == self_) {
      sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(hi - 1));
      break;
    }
    ++lo;
    --hi;
  }
  parent_ = nullptr;
}

Affine2 Transform::localMatrix() const {
  float rad = localRotation * std::numbers::pi_v<float> / 180.0f;
  float cs = std::cos(rad), sn = std::sin(rad);
  // Scales first, then rotates, then moves: at 90 degrees with scale (2, 1), the point (1, 0)
  // lands at (0, 2) plus localPosition.
  return {cs * localScale.x, sn * localScale.x, -sn * localScale.y, cs * localScale.y, localPosition.x, localPosition.y};
}

Affine2 Transform::worldMatrix() const {
  Affine2 m = localMatrix();
  // The parent goes on the left so that the child's own map applies first.
  for (GameObject* p = parent_; p; p = p->transform.parent_) m = p->transform.localMatrix() * m;
  return m;
}

Vec3 Transform::position() const {
  Vec2 p = parent_ ? parent_->transform.worldMatrix().apply(localPosition.xy()) : localPosition.xy();
  float z = localPosition.z;
  for (GameObject* q = parent_; q; q = q->transform.parent_) z += q->transform.localPosition.z;
  return {p.x, p.y, z};
}

void Transform::setPosition(Vec3 world) {
  float z = world.z;
  Vec2 p = world.xy();
  if (parent_) {
    p = parent_->transform.worldMatrix().inverse().apply(p);
    // Depth adds up without scaling: below parents with z 3 and 2, a world z of 10 is stored as 5.
    z -= parent_->transform.position().z;
  }
  localPosition = {p.x, p.y, z};
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->transform.parent())
    if (!g->activeSelf_) return false;
  return true;
}

void GameObject::setActive(bool active) {
  if (active == activeSelf_) return;
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  bumpRenderEpochFor(RenderChange::Kind::Object, id_);
  bool nowActive = activeInHierarchy();
  // Under an inactive ancestor both values are false, so only the flag changes and the engine
  // isn't told.
  if (wasActive != nowActive) engine_->activationChanged(*this, nowActive);
}

void GameObject::dontDestroyOnLoad() {
  GameObject* root = this;
  while (root->transform.parent()) root = root->transform.parent();
  root->survives_ = true;
}

bool GameObject::survivesLoad() const {
  const GameObject* root = this;
  while (root->transform.parent()) root = root->transform.parent();
  return root->survives_;
}

void GameObject::attach(std::unique_ptr<Component> c, bool behaviour, bool overridesUpdate) {
  c->owner_ = this;
  c->behaviour_ = behaviour;
  // Taken before the move empties c. Owner and list entry are in place before registration, since
  // a behaviour may wake there and use its object.
  Component& ref = *c;
  components_.push_back(std::move(c));
  bumpRenderEpochFor(RenderChange::Kind::Object, id_);
  engine_->registerComponent(ref, behaviour, overridesUpdate);
}

bool GameObject::dispatch(const std::string& method, const std::string* arg) {
  bool any = false;
  // Index loop: a handler may add components to this object.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // Fetched afresh each round, since an added component can reallocate the vector; one added by
    // a handler is reached too.
    Component* c = components_[i].get();
    if (c->removed_ || !c->behaviour_) continue;
    if (static_cast<Behaviour*>(c)->callHandler(method, arg)) any = true;
  }
  if (!any) Engine::reportUnknownMethod("SendMessage " + method + " has no receiver on \"" + name + "\"");
  return any;
}

bool GameObject::sendMessage(const std::string& method) { return dispatch(method, nullptr); }
bool GameObject::sendMessage(const std::string& method, const std::string& arg) { return dispatch(method, &arg); }

GameObject* GameObject::findChild(const std::string& childName) const {
  for (GameObject* c : transform.children()) {
    // Depth first: a match deep under the first child wins over the second child itself. A
    // destroyed match is passed over, but its children are still searched.
    if (c->name == childName && !c->destroyed_) return c;
    if (GameObject* d = c->findChild(childName)) return d;
  }
  return nullptr;
}

ObjectRef::ObjectRef(const GameObject* o) : id_(o ? o->id() : 0) {}

GameObject* ObjectRef::get() const {
  if (id_ == 0 || !Engine::hasCurrent()) return nullptr;
  GameObject* o = Engine::current().objectById(id_);
  return (o && !o->destroyed()) ? o : nullptr;
}

}  // namespace engine
