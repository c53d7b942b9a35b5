#include "engine/ui/focus.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/interaction.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_space.h"

namespace engine {

namespace {

constexpr float kScreenW = 720, kScreenH = 1280;
constexpr float kRowTolerance = 24;  // screen pixels: centres this close in y share a reading row

std::vector<Pressable*> pressablesOn(GameObject& obj) {
  std::vector<Pressable*> out;
  for (const auto& c : obj.components())
    if (auto* p = dynamic_cast<Pressable*>(c.get())) out.push_back(p);
  return out;
}

bool hasEnabledPressable(GameObject& obj) {
  for (Pressable* p : pressablesOn(obj))
    if (p->enabled()) return true;
  return false;
}

ScrollView* scrollViewOf(const GameObject& obj) {
  for (const GameObject* g = obj.transform.parent(); g; g = g->transform.parent())
    if (auto* sv = g->getComponent<ScrollView>()) return sv->enabled() ? sv : nullptr;
  return nullptr;
}

bool colliderScreenRect(const Collider& c, Vec2& min, Vec2& max) {
  const GameObject& obj = c.gameObject();
  Camera* cam = cameraOf(obj);
  if (!cam) return false;
  Vec2 lo, hi;
  c.localRect(lo, hi);
  const Affine2 m = obj.transform.worldMatrix();
  if (m.a * m.d - m.b * m.c == 0) return false;
  min = {1e9f, 1e9f};
  max = {-1e9f, -1e9f};
  for (Vec2 corner : {lo, hi, Vec2{lo.x, hi.y}, Vec2{hi.x, lo.y}}) {
    const Vec2 s = cam->worldToScreen(m.apply(corner));
    min = {std::min(min.x, s.x), std::min(min.y, s.y)};
    max = {std::max(max.x, s.x), std::max(max.y, s.y)};
  }
  return true;
}

std::tuple<int, int> layerOf(const GameObject& obj) {
  const Camera* cam = cameraOf(obj);
  const Panel* panel = panelOf(obj);
  return {cam ? cam->depth.get() : 0, panel ? panel->depth.get() : 0};
}

bool live(const GameObject& obj) { return !obj.destroyed() && obj.activeInHierarchy(); }

}  // namespace

// ---------------------------------------------------------------- the ring

FocusRing::FocusRing(Engine& engine, const std::string& name, int cameraDepth, Color light) {
  GameObject* root = engine.createObject(name);
  root->addComponent<Camera>()->depth = cameraDepth;
  root->addComponent<Panel>();
  root_ = root;
  const Color dark{0.08f, 0.09f, 0.14f, 0.9f};
  for (int i = 0; i < 8; ++i) {
    GameObject* bar = engine.createObject(i < 4 ? "dark" : "light", root);
    auto* s = bar->addComponent<Sprite>();
    s->setSpriteName("white");
    s->setColor(i < 4 ? dark : light);
    s->setDepth(i < 4 ? 0 : 1);
    s->setPivot(pivot::BottomLeft);
    bars_.emplace_back(s);
  }
  root->setActive(false);
}

void FocusRing::show(Vec2 a, Vec2 b) {
  GameObject* root = root_.get();
  if (!root) return;
  if (shown_ && a == min_ && b == max_) return;
  min_ = a;
  max_ = b;
  // Light band 4 px wide from 3 px outside the rectangle, dark 2 px on either side of it.
  auto frame = [&](std::size_t first, float gap, float width) {
    const Vec2 lo{a.x - gap - width - kScreenW / 2, a.y - gap - width - kScreenH / 2};
    const Vec2 hi{b.x + gap + width - kScreenW / 2, b.y + gap + width - kScreenH / 2};
    const Vec2 size = hi - lo;
    const struct { Vec2 at, size; } sides[4] = {{lo, {size.x, width}},
                                                {{lo.x, hi.y - width}, {size.x, width}},
                                                {lo, {width, size.y}},
                                                {{hi.x - width, lo.y}, {width, size.y}}};
    for (std::size_t i = 0; i < 4; ++i) {
      Sprite* s = bars_[first + i].get();
      if (!s) continue;
      s->gameObject().transform.localPosition = Vec3{sides[i].at.x, sides[i].at.y, 0};
      s->setSize(sides[i].size.x, sides[i].size.y);
    }
  };
  frame(0, 1, 8);
  frame(4, 3, 4);
  if (!shown_) root->setActive(true);
  shown_ = true;
}

void FocusRing::hide() {
  if (!shown_) return;
  shown_ = false;
  if (GameObject* root = root_.get()) root->setActive(false);
}

// ---------------------------------------------------------------- focus

void Focus::awake() { AwakeList<Focus>::add(this); }
void Focus::onDestroy() {
  AwakeList<Focus>::remove(this);
  if (ring_)
    if (GameObject* r = ring_->root()) engine().destroy(r);
}

Focus* Focus::current() {
  if (!Engine::hasCurrent()) return nullptr;
  for (Focus* f : AwakeList<Focus>::of(Engine::current()))
    if (f->enabled() && live(f->gameObject())) return f;
  return nullptr;
}

bool Focus::screenRect(const GameObject& control, Vec2& min, Vec2& max) {
  const auto* c = control.getComponent<Collider>();
  return c && colliderScreenRect(*c, min, max);
}

Focus::Layer Focus::modalLayer(bool& any) {
  any = false;
  Layer best{};
  for (Collider* c : AwakeList<Collider>::of(engine())) {
    GameObject& obj = c->gameObject();
    if (!c->enabled() || !live(obj)) continue;
    Camera* cam = cameraOf(obj);
    if (!cam || !cam->enabled()) continue;
    Vec2 min, max;
    if (!colliderScreenRect(*c, min, max)) continue;
    if (min.x > 0 || min.y > 0 || max.x < kScreenW || max.y < kScreenH) continue;
    if (hasEnabledPressable(obj)) continue;
    const Layer l = layerOf(obj);
    if (!any || l > best) best = l;
    any = true;
  }
  return best;
}

std::vector<Focus::Candidate> Focus::candidates(Layer modal) {
  std::vector<Candidate> out;
  for (Collider* c : AwakeList<Collider>::of(engine())) {
    GameObject& obj = c->gameObject();
    if (!c->enabled() || !live(obj) || !hasEnabledPressable(obj)) continue;
    Camera* cam = cameraOf(obj);
    if (!cam || !cam->enabled() || layerOf(obj) < modal) continue;
    if (const auto* w = obj.getComponent<Widget>(); w && w->finalAlpha() <= 0.01f) continue;
    Vec2 min, max;
    if (!colliderScreenRect(*c, min, max)) continue;
    const Vec2 centre = (min + max) * 0.5f;
    bool reachable = false;
    if (ScrollView* sv = scrollViewOf(obj)) {
      reachable = sv->inColumns(centre);
    } else {
      const bool onScreen = centre.x >= 0 && centre.x <= kScreenW && centre.y >= 0 && centre.y <= kScreenH;
      reachable = onScreen && insideClips(obj, centre);
    }
    if (reachable) out.push_back({&obj, centre, min, max});
  }
  std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    const long ra = std::lround(-a.centre.y / kRowTolerance), rb = std::lround(-b.centre.y / kRowTolerance);
    if (ra != rb) return ra < rb;
    if (a.centre.x != b.centre.x) return a.centre.x < b.centre.x;
    return a.obj->id() < b.obj->id();
  });
  return out;
}

std::vector<GameObject*> Focus::reachable() {
  bool any = false;
  const Layer modal = modalLayer(any);
  std::vector<GameObject*> out;
  for (const auto& c : candidates(any ? modal : Layer{-1000000, -1000000})) out.push_back(c.obj);
  return out;
}

bool Focus::takesKeys() {
  const std::uint64_t frame = engine().frameCount();
  if (keysFrame_ != frame) {
    keysFrame_ = frame;
    bool any = false;
    modalLayer(any);
    keysTaken_ = !modalOnly || any;
  }
  return keysTaken_;
}

void Focus::focus(GameObject* control, bool reveal) {
  // A first focus shows at once; a later one keeps the ring as the player left it.
  if (!focused_.get()) visible_ = control != nullptr;
  focused_ = control;
  if (control && reveal)
    if (ScrollView* sv = scrollViewOf(*control)) sv->reveal(*control);
  drawRing();
}

void Focus::drawRing() {
  GameObject* f = focused_.get();
  Vec2 min, max;
  if (!visible_ || !f || !live(*f) || !screenRect(*f, min, max)) {
    if (ring_) ring_->hide();
    return;
  }
  if (!ring_) ring_ = std::make_unique<FocusRing>(engine(), "FocusRing", 1000, Color{1, 0.74f, 0.1f, 1});
  // Inside a scroll view the ring keeps to the viewport, as the control does.
  ring_->show(min, max);
}

void Focus::refresh() {
  bool any = false;
  const Layer modal = modalLayer(any);
  const bool changed = any != hadModal_ || (any && modal != lastModal_);
  if (changed) {
    if (any && (!hadModal_ || modal > lastModal_)) {
      // A dialog opened: keep where the focus was, and start on the dialog's first control.
      saved_.push_back(focused_);
      auto list = candidates(modal);
      focused_ = list.empty() ? ObjectRef{} : ObjectRef{list.front().obj};
    } else if (!saved_.empty()) {
      focused_ = saved_.back();
      saved_.pop_back();
    }
    hadModal_ = any;
    lastModal_ = modal;
  }
  // A focused control that went away, or fell under a dialog, loses the focus.
  if (GameObject* f = focused_.get()) {
    const auto* c = f->getComponent<Collider>();
    if (!live(*f) || !c || !c->enabled() || !hasEnabledPressable(*f) || (any && layerOf(*f) < modal)) focused_ = {};
  }
}

void Focus::step(int by) {
  bool any = false;
  const Layer modal = modalLayer(any);
  auto list = candidates(any ? modal : Layer{-1000000, -1000000});
  if (list.empty()) return;
  GameObject* f = focused_.get();
  auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.obj == f; });
  const int n = static_cast<int>(list.size());
  int i = it == list.end() ? (by > 0 ? 0 : n - 1) : (static_cast<int>(it - list.begin()) + by % n + n) % n;
  focus(list[static_cast<std::size_t>(i)].obj);
}

void Focus::move(Vec2 dir) {
  bool any = false;
  const Layer modal = modalLayer(any);
  auto list = candidates(any ? modal : Layer{-1000000, -1000000});
  if (list.empty()) return;
  GameObject* f = focused_.get();
  auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.obj == f; });
  if (it == list.end()) {
    focus(list.front().obj);
    return;
  }
  const Vec2 from = it->centre;
  // First the controls straight that way (their extent across overlaps the focused one's), the
  // nearest; else the nearest by distance, a sideways step counting double.
  auto across = [&](const Candidate& c, Vec2& lo, Vec2& hi) {
    lo = dir.x != 0 ? Vec2{c.min.y, it->min.y} : Vec2{c.min.x, it->min.x};
    hi = dir.x != 0 ? Vec2{c.max.y, it->max.y} : Vec2{c.max.x, it->max.x};
  };
  const Candidate* best = nullptr;
  float bestScore = 0;
  for (int pass = 0; pass < 2 && !best; ++pass) {
    for (const auto& c : list) {
      if (c.obj == f) continue;
      const Vec2 v = c.centre - from;
      const float along = v.x * dir.x + v.y * dir.y;
      const float side = std::fabs(v.x * dir.y - v.y * dir.x);
      if (along <= 1) continue;
      float score = 0;
      if (pass == 0) {
        Vec2 lo, hi;
        across(c, lo, hi);
        if (std::max(lo.x, lo.y) >= std::min(hi.x, hi.y)) continue;  // no overlap across
        score = along + side * 0.01f;
      } else {
        if (side > along * 2.5f) continue;
        score = along + 2 * side;
      }
      if (!best || score < bestScore) {
        best = &c;
        bestScore = score;
      }
    }
  }
  if (best) focus(best->obj);
}

void Focus::press() {
  GameObject* f = focused_.get();
  if (!f || !live(*f)) return;
  ObjectRef keep = f;
  for (Pressable* p : pressablesOn(*f))
    if (p->enabled()) p->onPress(true);
  for (Pressable* p : pressablesOn(*f)) p->onPress(false);
  for (Pressable* p : pressablesOn(*f)) {
    if (!keep.get() || !live(*f)) break;  // an earlier click closed it
    if (p->enabled()) p->onClick();
  }
}

void Focus::update() {
  InputState& in = engine().input();
  if (in.mouseButtonDown(0)) visible_ = false;
  const bool mine = takesKeys();
  refresh();
  if (mine) {
    GameObject* f = focused_.get();
    bool textField = false;
    if (f)
      for (Pressable* p : pressablesOn(*f)) textField = textField || (p->enabled() && p->takesKeys());
    if (in.keyDown(Key::Tab)) {
      visible_ = true;
      step(in.shiftDown() ? -1 : 1);
    } else if (!textField) {
      const struct { Key key; Vec2 dir; } arrows[] = {
          {Key::Left, {-1, 0}}, {Key::Right, {1, 0}}, {Key::Up, {0, 1}}, {Key::Down, {0, -1}}};
      for (const auto& a : arrows)
        if (in.keyDown(a.key)) {
          visible_ = true;
          move(a.dir);
        }
      if (in.keyDown(Key::Return) || in.keyDown(Key::Space)) {
        visible_ = true;
        press();
      }
    }
  }
  if (!mine && modalOnly) {
    if (ring_) ring_->hide();
    return;
  }
  drawRing();
}

}  // namespace engine
