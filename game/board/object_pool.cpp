/*
 * Recycles board cells through a queue: getItem takes from the front, instantiating a cell only
 * when no live one is parked, and setItem parks cells at the back.
 */
#include "game/board/object_pool.h"

#include "engine/io/resources.h"
#include "game/state/vars.h"

namespace game {

namespace {
constexpr engine::Vec3 kParked{1000, 0, 0};
}

void ObjectPool::awake() {
  if (!self) self = &gameObject();
  Vars::pool = this;
  gameObject().dontDestroyOnLoad();
}

// Cells out on a board are not in the list, so this leaves them alone.
void ObjectPool::init() {
  auto& e = engine::Engine::current();
  for (auto& ref : pixelList)
    if (auto* o = ref.get()) e.destroy(o);
  pixelList.clear();
}

engine::GameObject* ObjectPool::createBall() {
  engine::GameObject* o = engine::Resources::instantiate(pixel, parent.get());
  if (o) o->transform.localPosition = kParked;
  return o;
}

engine::GameObject* ObjectPool::getItem() {
  // A parked cell destroyed by someone else is gone from the pool too.
  while (!pixelList.empty() && !pixelList.front().get()) pixelList.pop_front();
  if (pixelList.empty()) {
    engine::GameObject* made = createBall();
    if (!made) return nullptr;
    // The new cell passes through the list so that the lines below take it just like a parked one.
    pixelList.push_back(made);
  }
  engine::GameObject* o = pixelList.front().get();
  pixelList.pop_front();
  o->transform.setParent(parent.get());
  return o;
}

// Paint and number stay as they were; only position and parent change here.
void ObjectPool::setItem(engine::GameObject* item) {
  if (!item) return;
  item->transform.localPosition = kParked;
  item->transform.setParent(self.get());
  pixelList.push_back(item);
}

}  // namespace game
