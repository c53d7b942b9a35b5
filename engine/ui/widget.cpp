/*
 * Holds the setters of the drawn components and the camera's mapping between screen and world. A
 * setter leaves early when the value is unchanged; otherwise it stores it and calls touch(), which
 * raises the version and reports the widget to the renderer. Skipping touch() after a store would
 * leave the old picture standing.
 */
#include "engine/ui/widget.h"

#include "engine/core/input.h"

#include <algorithm>
#include <set>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/ui/atlas.h"

namespace engine {

void Widget::setSize(float w, float h) {
  if (w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  touch();
}

void Widget::setPivot(Vec2 p) {
  if (p == pivot_) return;
  pivot_ = p;
  touch();
}

void Widget::setColor(const Color& c) {
  if (c == color_) return;
  color_ = c;
  touch();
}

void Widget::setAlpha(float a) {
  if (a == color_.a) return;
  color_.a = a;
  touch();
}

void Widget::setDepth(int d) {
  if (d == depth_) return;
  depth_ = d;
  touch();
}

// The walk starts at the widget's own object, so a Panel there counts too. A widget at 0.5 under
// panels at 0.5 and 1 gives 0.25.
float Widget::finalAlpha() const {
  float a = color_.a;
  for (const GameObject* g = &gameObject(); g; g = g->transform.parent())
    if (const auto* p = g->getComponent<Panel>()) a *= p->alpha;
  return a;
}

void Sprite::setSpriteName(const std::string& name) {
  if (name == spriteName_) return;
  spriteName_ = name;
  if (!name.empty() && !Atlas::main().has(name)) {
    // Shared by all sprites, so a name used by many of them is logged once; insert().second is
    // true only for a new name.
    static std::set<std::string> reported;
    if (reported.insert(name).second) log("sprite not in the atlas: " + name);
  }
  touch();
}

void Sprite::setDetail(const TileDetail& d) {
  // Without a detail even a default TileDetail counts as a change, since having one differs from
  // having none.
  if (detail_ && *detail_ == d) return;
  detail_ = d;
  touch();
}

void Sprite::clearDetail() {
  if (!detail_) return;
  detail_.reset();
  touch();
}

void Sprite::makePixelPerfect() {
  // A name the atlas lacks leaves the size as it was.
  if (const AtlasSprite* s = Atlas::main().find(spriteName_)) setSize(static_cast<float>(s->w), static_cast<float>(s->h));
}

void Sprite::setType(Type t) {
  if (t == type_) return;
  type_ = t;
  touch();
}

void Sprite::setFillAmount(float f) {
  // Clamped before the comparison, so 1.5 on an already full sprite becomes 1 and causes no
  // redraw.
  f = std::clamp(f, 0.0f, 1.0f);
  if (f == fill_) return;
  fill_ = f;
  touch();
}

void Sprite::setFillDirection(FillDirection d) {
  if (d == fillDirection_) return;
  fillDirection_ = d;
  touch();
}

void Label::setText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  touch();
}

void Label::setFontSize(int px) {
  if (px == fontSize_) return;
  fontSize_ = px;
  touch();
}

void Label::setAlign(Align a) {
  if (a == align_) return;
  align_ = a;
  touch();
}

void Label::setOutline(const Color& c) {
  if (c == outline_) return;
  outline_ = c;
  touch();
}

void Label::setBold(bool b) {
  if (b == bold_) return;
  bold_ = b;
  touch();
}

void TextureWidget::setTexture(std::shared_ptr<Texture> t) {
  // Compares the pointers, not the pixels: setting the same texture again after drawing into it
  // does not touch the widget.
  if (t == texture_) return;
  texture_ = std::move(t);
  touch();
}

void TextureWidget::makePixelPerfect() {
  if (texture_) setSize(static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
}

// The camera's position sits at the logical screen's centre, as the renderer draws it, whatever
// the screen's width.
Vec2 Camera::screenToWorld(Vec2 screen) const {
  Vec3 p = gameObject().transform.position();
  const float cx = static_cast<float>(Screen::width()) / 2, cy = static_cast<float>(Screen::height()) / 2;
  // On a screen 720 wide, with the camera at x = 100 and size 0.5, screen x 560 gives 100 + (560 -
  // 360) * 0.5 = 200.
  return {p.x + (screen.x - cx) * orthographicSize, p.y + (screen.y - cy) * orthographicSize};
}

// The inverse of screenToWorld(): with the same camera, world x 200 gives (200 - 100) / 0.5 + 360
// = 560. It divides by orthographicSize, which must not be zero.
Vec2 Camera::worldToScreen(Vec2 world) const {
  Vec3 p = gameObject().transform.position();
  const float cx = static_cast<float>(Screen::width()) / 2, cy = static_cast<float>(Screen::height()) / 2;
  return {(world.x - p.x) / orthographicSize + cx, (world.y - p.y) / orthographicSize + cy};
}

}  // namespace engine
