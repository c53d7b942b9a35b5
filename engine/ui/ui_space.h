#pragma once
// Shared by the touch code: which camera and panels an object is seen through, and how a logical
// screen point maps into an object's local space. Internal to engine/ui.
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

class Camera;
class Panel;

// The nearest Camera on the object or above it, or nullptr.
Camera* cameraOf(const GameObject& obj);
// The nearest Panel on the object or above it, or nullptr.
Panel* panelOf(const GameObject& obj);
// The screen point in obj's local space, through its camera; none when it has no enabled camera
// or its world matrix is singular (scaled to zero).
std::optional<Vec2> screenToLocal(const GameObject& obj, Vec2 screen);
// Whether the screen point lies inside every clipping Panel on obj or above it.
bool insideClips(const GameObject& obj, Vec2 screen);

// The awake components of one kind per engine, so touch code finds its few colliders and scroll
// views without visiting every object of a board. A component joins when it wakes and leaves when
// it is destroyed (an engine's teardown destroys them all); callers still check activity.
template <class T>
class AwakeList {
 public:
  static void add(T* c) { lists()[&c->engine()].push_back(c); }
  static void remove(T* c) {
    auto it = lists().find(&c->engine());
    if (it == lists().end()) return;
    std::erase(it->second, c);
    if (it->second.empty()) lists().erase(it);
  }
  // A copy: callbacks may add or destroy members.
  static std::vector<T*> of(const Engine& e) {
    auto it = lists().find(&e);
    return it == lists().end() ? std::vector<T*>{} : it->second;
  }

 private:
  static std::unordered_map<const Engine*, std::vector<T*>>& lists() {
    static std::unordered_map<const Engine*, std::vector<T*>> l;
    return l;
  }
};

}  // namespace engine
