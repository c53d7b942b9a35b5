/*
 * Small builders for the screens' widgets. The ones for sprites, labels and textures make a new
 * child object through node() and return the component put on it, while button() and panel() add
 * to an object the caller already has. sliced() builds on sprite(), and panel() makes its backdrop
 * through sliced().
 */
#include "game/services/ui_build.h"

namespace game::ui {

engine::GameObject* node(const std::string& name, engine::GameObject* parent, engine::Vec3 pos) {
  engine::GameObject* o = engine::Engine::current().createObject(name, parent);
  o->transform.localPosition = pos;
  return o;
}

engine::Sprite* sprite(const std::string& name, engine::GameObject* parent, const std::string& spriteName,
                       engine::Vec3 pos, engine::Vec2 size, int depth) {
  auto* s = node(name, parent, pos)->addComponent<engine::Sprite>();
  s->setSpriteName(spriteName);
  // Unless both sides are positive the picture's own size is used, so the sprite name must be set
  // before this.
  if (size.x > 0 && size.y > 0)
    s->setSize(size.x, size.y);
  else
    s->makePixelPerfect();
  s->setDepth(depth);
  return s;
}

engine::Sprite* sliced(const std::string& name, engine::GameObject* parent, const std::string& spriteName,
                       engine::Vec3 pos, engine::Vec2 size, int depth) {
  auto* s = sprite(name, parent, spriteName, pos, size, depth);
  s->setType(engine::Sprite::Type::Sliced);
  return s;
}

engine::Label* label(const std::string& name, engine::GameObject* parent, const std::string& text, engine::Vec3 pos,
                     int fontSize, engine::Color color, int depth) {
  auto* l = node(name, parent, pos)->addComponent<engine::Label>();
  l->setText(text);
  l->setFontSize(fontSize);
  l->setColor(color);
  l->setDepth(depth);
  // The box follows the font size: 28 gives 600 by 39.2. A caller wanting another box sets it
  // afterwards, as showPaintTime does.
  l->setSize(600, static_cast<float>(fontSize) * 1.4f);
  return l;
}

engine::TextureWidget* texture(const std::string& name, engine::GameObject* parent, engine::Vec3 pos, int depth) {
  auto* t = node(name, parent, pos)->addComponent<engine::TextureWidget>();
  t->setDepth(depth);
  return t;
}

engine::Button* button(engine::GameObject& obj, engine::GameObject& target, const std::string& method,
                       bool pressScale) {
  // A collider the object already has is kept as it is.
  if (!obj.getComponent<engine::Collider>()) obj.addComponent<engine::Collider>();
  auto* b = obj.addComponent<engine::Button>();
  b->target = &target;
  b->method = method;
  if (pressScale) obj.addComponent<engine::ButtonScale>()->pressedScale = {1.08f, 1.08f, 1};
  return b;
}

engine::Panel* panel(engine::GameObject& obj, int depth, bool blocker) {
  auto* p = obj.addComponent<engine::Panel>();
  p->depth = depth;
  if (blocker) {
    // coverScreen() finds the backdrop by the name "dim" and stretches it; under another name it
    // would stay 800 by 1400. Its collider is what stops presses.
    auto* dim = sliced("dim", &obj, "dim_bg", {}, {800, 1400}, -10);
    dim->gameObject().addComponent<engine::Collider>();
  }
  return p;
}

engine::Vec2 fitSize(int w, int h, float longSide) {
  if (w <= 0 || h <= 0) return {0, 0};
  const int L = w > h ? w : h;
  const float s = longSide / static_cast<float>(L);
  auto side = [s](int n) {
    // Cuts to a whole number, then raises an odd one by 1 so both sides are even. A 64 by 50
    // picture with longSide 96 has scale 1.5 and gives 96 by 76, from 75. An odd longSide can thus
    // be passed by one.
    int k = static_cast<int>(s * static_cast<float>(n));
    return static_cast<float>(k + k % 2);
  };
  return {side(w), side(h)};
}

}  // namespace game::ui
