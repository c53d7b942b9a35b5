#pragma once
// A headless host with the UI camera (size 1, depth 10, at the origin) and the scene's UiInput,
// and helpers to point at UI units: screen = ui + (360, 640).
#include <memory>

#include "engine/core/engine.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"

namespace uitest {

inline engine::Vec2 screenOf(engine::Vec2 ui) { return {ui.x + 360, ui.y + 640}; }

struct UiScene {
  engine::HeadlessHost host;
  engine::GameObject* root = nullptr;
  engine::Camera* camera = nullptr;
  engine::UiInput* input = nullptr;

  explicit UiScene(engine::HeadlessHost::Options options = {}) : host(std::move(options)) {
    root = host.engine().createObject("UI Root");
    camera = root->addComponent<engine::Camera>();
    camera->depth = 10;
    input = root->addComponent<engine::UiInput>();
  }
  engine::Engine& engine() { return host.engine(); }

  // A touchable widget-sized object with a click counter.
  struct Touchable {
    engine::GameObject* obj;
    engine::Collider* collider;
    int clicks = 0, presses = 0, releases = 0;
  };
  std::unique_ptr<Touchable> touchable(const char* name, engine::GameObject* parent, engine::Vec2 at,
                                       engine::Vec2 size = {100, 100}) {
    auto t = std::make_unique<Touchable>();
    t->obj = engine().createObject(name, parent ? parent : root);
    t->obj->transform.localPosition = {at.x, at.y, 0};
    t->obj->addComponent<engine::Sprite>()->setSize(size.x, size.y);
    t->collider = t->obj->addComponent<engine::Collider>();
    auto* l = t->obj->addComponent<Counter>();
    l->target = t.get();
    return t;
  }

  void tap(engine::Vec2 ui) { host.click(screenOf(ui)); }

 private:
  struct Counter : engine::Pressable {
    Touchable* target = nullptr;
    void onPress(bool p) override { (p ? target->presses : target->releases)++; }
    void onClick() override { target->clicks++; }
  };
};

}  // namespace uitest
