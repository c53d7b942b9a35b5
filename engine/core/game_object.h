#pragma once
// Scene objects. A GameObject has a name, a transform (local position, scale and rotation about z,
// a parent and children), an active flag and components. Objects are made and owned by the Engine;
// game code holds raw pointers only within a frame, or an ObjectRef across frames.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/tracked.h"

namespace engine {

class Engine;
class GameObject;
class Behaviour;

// 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Affine2 inverse() const;
};

class Component {
 public:
  virtual ~Component() = default;
  // What a renderer makes of it, so a walk over ten thousand objects needs no dynamic casts:
  // 0 nothing, 1 a widget, 2 a camera, 3 a panel (engine/ui/widget.h).
  virtual int drawRole() const { return 0; }
  GameObject& gameObject() const { return *owner_; }
  std::uint64_t componentId() const { return id_; }
  bool isBehaviour() const { return behaviour_; }

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  std::uint64_t id_ = 0;
  bool behaviour_ = false;
  bool removed_ = false;
};

class Transform {
 public:
  // Assign whole values; see engine/core/tracked.h.
  TrackedVec3 localPosition;
  TrackedVec3 localScale{Vec3{1, 1, 1}};
  Tracked<float> localRotation = 0.0f;  // degrees about z

  GameObject* parent() const { return parent_; }
  // In the order they were attached.
  const std::deque<GameObject*>& children() const { return children_; }
  // Reparents; keepWorld keeps the world position (scale and rotation stay local).
  void setParent(GameObject* parent, bool keepWorld = false);

  Affine2 localMatrix() const;
  Affine2 worldMatrix() const;
  Vec3 position() const;  // world position; z is the sum of local z values
  void setPosition(Vec3 world);

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* self_ = nullptr;
  GameObject* parent_ = nullptr;
  // A deque, so a pool that hands out its oldest child and takes new ones at the back stays O(1).
  std::deque<GameObject*> children_;
  void detachFromParent();
};

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  std::string name;
  Transform transform;

  std::uint64_t id() const { return id_; }
  Engine& engine() const { return *engine_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Deactivating calls onDisable and stops the routines of every behaviour below;
  // activating wakes behaviours that never woke and calls onEnable.
  void setActive(bool active);

  // Marked for destruction (it is removed at the end of the frame); finds skip it.
  bool destroyed() const { return destroyed_; }
  // Survives scene loads (applies to the root of this object's tree).
  void dontDestroyOnLoad();
  bool survivesLoad() const;

  template <class T, class... Args>
  T* addComponent(Args&&... args);
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Runs the handler named `method` on every behaviour of this object that declares it.
  // No handler anywhere on the object is reported (a log line; a failure in tests). Returns
  // whether some handler ran.
  bool sendMessage(const std::string& method);
  bool sendMessage(const std::string& method, const std::string& arg);

  GameObject* findChild(const std::string& childName) const;  // direct or deeper, active or not

 private:
  friend class Engine;
  // Its transform's changes are logged by the object's id, so the renderer can walk it alone.
  explicit GameObject(Engine& e) : engine_(&e) {
    transform.localPosition.setSubject(&id_);
    transform.localScale.setSubject(&id_);
    transform.localRotation.setSubject(&id_);
  }
  void attach(std::unique_ptr<Component> c, bool behaviour, bool overridesUpdate);
  bool dispatch(const std::string& method, const std::string* arg);

  Engine* engine_;
  std::uint64_t id_ = 0;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool survives_ = false;
  std::vector<std::unique_ptr<Component>> components_;
};

// A handle that stays safe after its object dies: get() then returns nullptr.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const GameObject* o);  // NOLINT: implicit on purpose
  GameObject* get() const;
  explicit operator bool() const { return get() != nullptr; }
  GameObject* operator->() const { return get(); }
  std::uint64_t id() const { return id_; }

 private:
  std::uint64_t id_ = 0;
};

}  // namespace engine

#include "engine/core/behaviour.h"

namespace engine {

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = owned.get();
  constexpr bool isBehaviour = std::is_base_of_v<Behaviour, T>;
  bool overrides = false;
  if constexpr (isBehaviour) {
    // A behaviour is visited each frame only if its type declares its own update().
    overrides = !std::is_same_v<decltype(&T::update), void (Behaviour::*)()>;
  }
  attach(std::move(owned), isBehaviour, overrides);
  return raw;
}

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components_)
    if (!c->removed_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  std::vector<const GameObject*> stack{this};
  while (!stack.empty()) {
    const GameObject* g = stack.back();
    stack.pop_back();
    if (g->destroyed_ || (!includeInactive && !g->activeInHierarchy())) continue;
    for (const auto& c : g->components_)
      if (!c->removed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    const auto& ch = g->transform.children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

}  // namespace engine
