/*
 * Keeps one control focused for keyboard use, moves that focus on key presses, clicks it, and
 * frames it with a ring of eight sprites. Per frame, update() settles who owns the keys, lets
 * refresh() react to dialogs opening or closing, acts on the keys, and draws the ring last so that
 * it shows the result. Dialogs are recognised by geometry: findModalLayer() looks for a large
 * collider without a Pressable, and its camera and panel depth become the floor for candidates().
 * step() and move() choose from that sorted list and hand the winner to focus(). The modal layer
 * is cached per frame, so the order of calls in update() matters.
 */
#include "engine/ui/focus.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/interaction.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_space.h"

namespace engine {

namespace {

float screenW() { return static_cast<float>(Screen::width()); }
float screenH() { return static_cast<float>(Screen::height()); }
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

// The nearest scroll view above the object decides: if that one is disabled the answer is nullptr,
// and an outer one is not considered. The search starts at the parent, so a ScrollView on the
// object itself does not count.
ScrollView* scrollViewOf(const GameObject& obj) {
  for (const GameObject* g = obj.transform.parent(); g; g = g->transform.parent())
    if (auto* sv = g->getComponent<ScrollView>()) return sv->enabled() ? sv : nullptr;
  return nullptr;
}

// Gives the upright box around the collider's four transformed corners, so a rotated collider
// yields a box larger than itself. Returns false, leaving min and max untouched, when no camera is
// found or the world matrix flattens the object to a line or point (determinant 0).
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

// A missing camera or panel counts as depth 0. Tuples compare camera depth first, so {5, 0} lies
// above {4, 9}.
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
  // The order of creation is what show() relies on: bars 0 to 3 are the dark frame, 4 to 7 the
  // light one, which draws over it through its higher depth.
  for (int i = 0; i < 8; ++i) {
    GameObject* bar = engine.createObject(i < 4 ? "dark" : "light", root);
    auto* s = bar->addComponent<Sprite>();
    s->setSpriteName("white");
    s->setColor(i < 4 ? dark : light);
    s->setDepth(i < 4 ? 0 : 1);
    // The pivot is the lower left corner because show() places a bar by that corner and then sizes
    // it.
    s->setPivot(pivot::BottomLeft);
    bars_.emplace_back(s);
  }
  // Starts inactive to agree with shown_ being false; show() and hide() keep the two in step.
  root->setActive(false);
}

void FocusRing::show(Vec2 a, Vec2 b) {
  GameObject* root = root_.get();
  if (!root) return;
  // An unmoved ring costs nothing. shown_ has to be part of the test, as hide() leaves min_ and
  // max_ as they were.
  if (shown_ && a == min_ && b == max_) return;
  min_ = a;
  max_ = b;
  // Light band 4 px wide from 3 px outside the rectangle, dark 2 px on either side of it.
  const Camera* cam = root->getComponent<Camera>();
  // Places four bars starting at bars_[first] as a frame that begins gap pixels outside the
  // rectangle and is width thick. The corners go through the ring's own camera, but width is used
  // as it is, which relies on that camera showing one unit as one pixel.
  auto frame = [&](std::size_t first, float gap, float width) {
    const Vec2 lo = cam->screenToWorld({a.x - gap - width, a.y - gap - width});
    const Vec2 hi = cam->screenToWorld({b.x + gap + width, b.y + gap + width});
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
  // With a.x = 100 the dark bar covers x from 91 to 99 and the light one from 93 to 97, which
  // leaves 2 pixels of dark showing on both sides.
  frame(0, 1, 8);
  frame(4, 3, 4);
  // Activated after the bars are placed, so the ring does not appear at its previous position.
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
// The ring's root was created without a parent, so it does not go away with this object's children
// and is destroyed here.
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

// Callers within a frame share one answer, even if a dialog opens or closes in between. Setting
// modalFrame_ to 0 drops the cached answer, as update() does after a press.
Focus::Layer Focus::modalLayer(bool& any) {
  const std::uint64_t frame = engine().frameCount();
  if (modalFrame_ != frame) {
    modalFrame_ = frame;
    modal_ = findModalLayer(anyModal_);
  }
  any = anyModal_;
  return modal_;
}

// Expects the list in reading order, as candidates() returns it, so the first enabled mark wins
// where there are several. An empty list gives nullptr.
GameObject* Focus::firstOf(const std::vector<Candidate>& list) {
  for (const auto& c : list)
    if (auto* m = c.obj->getComponent<FocusFirst>(); m && m->enabled()) return c.obj;
  return list.empty() ? nullptr : list.front().obj;
}

bool Focus::isControl(const GameObject& obj) {
  // Asked of every collider each frame: the answer is kept until the object's components change.
  auto& entry = controls_[obj.id()];
  // The stored number is the component count plus one, so a new entry's 0 cannot match, not even
  // for an object with no components.
  if (entry.first != obj.components().size() + 1) {
    bool control = false;
    for (const auto& c : obj.components()) control = control || dynamic_cast<const Pressable*>(c.get()) != nullptr;
    entry = {obj.components().size() + 1, control};
  }
  return entry.second;
}

Focus::Layer Focus::findModalLayer(bool& any) {
  any = false;
  Layer best{};
  // The colliders that are no control, found again whenever the scene's colliders change: a
  // title's thousand picture buttons cost a pass over their ids a frame, nothing more.
  const std::vector<Collider*> all = AwakeList<Collider>::of(engine());
  std::uint64_t signature = all.size();
  // Multiplying before adding makes the signature depend on the order of the ids as well as on
  // their values. The unsigned overflow simply wraps.
  for (const Collider* c : all) signature = signature * 1099511628211ull + c->componentId();
  if (signature != backdropSignature_) {
    backdropSignature_ = signature;
    backdrops_.clear();
    // Disabled and inactive colliders are listed too, because their state is tested per frame
    // below; switching a backdrop on therefore needs no new list.
    for (Collider* c : all)
      if (!isControl(c->gameObject())) backdrops_.emplace_back(c);
  }
  for (const ComponentRef<Collider>& ref : backdrops_) {
    Collider* c = ref.get();
    if (!c) continue;
    GameObject& obj = c->gameObject();
    // isControl() is asked again because an object may gain a Pressable while the set of
    // colliders, and so the signature, stays the same.
    if (!c->enabled() || isControl(obj) || !live(obj)) continue;
    Camera* cam = cameraOf(obj);
    if (!cam || !cam->enabled()) continue;
    Vec2 min, max;
    if (!colliderScreenRect(*c, min, max)) continue;
    // The whole height and the middle 720 of the width (a dialog's backdrop on a wide screen).
    const float half = std::min(screenW(), 720.f) / 2, mid = screenW() / 2;
    // On a screen 1280 wide, half is 360 and mid 640, so the collider must reach from x = 280 or
    // less to 1000 or more. On one 600 wide both are 300, and it must span the full width.
    if (min.x > mid - half || max.x < mid + half || min.y > 0 || max.y < screenH()) continue;
    const Layer l = layerOf(obj);
    // With several dialogs up, the highest layer is the modal one.
    if (!any || l > best) best = l;
    any = true;
  }
  return best;
}

// Lists the controls at or above the modal layer that can be reached now, in reading order. The
// screen box is worked out as in colliderScreenRect(), but from the cached parent data, so a
// change to one belongs in the other too.
std::vector<Focus::Candidate> Focus::candidates(Layer modal) {
  // What an object's ancestors say (camera, layer, scroll view, panel opacity, world matrix) is
  // worked out once per parent: a list's thousand buttons share one.
  struct Above {
    Camera* cam = nullptr;
    const Panel* panel = nullptr;
    ScrollView* sv = nullptr;
    float alpha = 1;
    Affine2 world;
  };
  std::unordered_map<const GameObject*, Above> above;
  auto aboveOf = [&](const GameObject* parent) -> const Above& {
    auto [it, fresh] = above.try_emplace(parent);
    // A root object has a null parent and keeps the defaults: no camera, panel or scroll view, and
    // alpha 1.
    if (fresh && parent) {
      Above& a = it->second;
      a.cam = cameraOf(*parent);
      a.panel = panelOf(*parent);
      a.sv = scrollViewOf(*parent);
      // scrollViewOf() starts above the parent, so a ScrollView on the parent itself is nearer and
      // replaces its answer; a disabled one gives nullptr here as well.
      if (auto* own = parent->getComponent<ScrollView>()) a.sv = own->enabled() ? own : nullptr;
      for (const GameObject* g = parent; g; g = g->transform.parent())
        if (const auto* p = g->getComponent<Panel>()) a.alpha *= p->alpha;
      a.world = parent->transform.worldMatrix();
    }
    return it->second;
  };
  std::vector<Candidate> out;
  for (Collider* c : AwakeList<Collider>::of(engine())) {
    GameObject& obj = c->gameObject();
    if (!c->enabled() || !isControl(obj) || !hasEnabledPressable(obj) || !live(obj)) continue;
    const Above& a = aboveOf(obj.transform.parent());
    Camera* cam = obj.getComponent<Camera>();
    // A camera or panel on the object itself goes before the one inherited from above.
    if (!cam) cam = a.cam;
    if (!cam || !cam->enabled()) continue;
    const Panel* ownPanel = obj.getComponent<Panel>();
    const Layer layer{cam->depth.get(), ownPanel ? ownPanel->depth.get() : a.panel ? a.panel->depth.get() : 0};
    if (layer < modal) continue;
    // The opacities multiply: a widget at 0.5 under a panel at 0.01 comes to 0.005 and is skipped
    // as invisible. An object without a Widget is not tested.
    if (const auto* w = obj.getComponent<Widget>(); w && w->alpha() * a.alpha * (ownPanel ? ownPanel->alpha.get() : 1.f) <= 0.01f)
      continue;
    Vec2 lo, hi;
    c->localRect(lo, hi);
    const Affine2 m = obj.transform.parent() ? a.world * obj.transform.localMatrix() : obj.transform.worldMatrix();
    if (m.a * m.d - m.b * m.c == 0) continue;
    Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
    for (Vec2 corner : {lo, hi, Vec2{lo.x, hi.y}, Vec2{hi.x, lo.y}}) {
      const Vec2 sc = cam->worldToScreen(m.apply(corner));
      min = {std::min(min.x, sc.x), std::min(min.y, sc.y)};
      max = {std::max(max.x, sc.x), std::max(max.y, sc.y)};
    }
    const Vec2 centre = (min + max) * 0.5f;
    bool reachable = false;
    if (a.sv) {
      // Inside a scroll view the height is ignored, since focus() scrolls the control into view.
      // Elsewhere the centre must be on the screen and inside the clips.
      reachable = a.sv->inColumns(centre);
    } else {
      const bool onScreen = centre.x >= 0 && centre.x <= screenW() && centre.y >= 0 && centre.y <= screenH();
      reachable = onScreen && insideClips(obj, centre);
    }
    if (reachable) out.push_back({&obj, centre, min, max});
  }
  std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    // Rows are fixed bands of rounded values, not distances between pairs, which keeps the order
    // consistent as std::sort requires. Centres at y = 510 and 500 both round to -21 and share a
    // row; 490 rounds to -20 and comes later. The minus sign puts higher y first.
    const long ra = std::lround(-a.centre.y / kRowTolerance), rb = std::lround(-b.centre.y / kRowTolerance);
    if (ra != rb) return ra < rb;
    if (a.centre.x != b.centre.x) return a.centre.x < b.centre.x;
    // Controls with the same centre are ordered by id, so the order is the same from call to call.
    return a.obj->id() < b.obj->id();
  });
  return out;
}

std::vector<Focus::Candidate> Focus::reachableCandidates() {
  bool any = false;
  const Layer modal = modalLayer(any);
  // Without a dialog the floor is set far below ordinary depths, so the layer test lets the
  // controls through.
  return candidates(any ? modal : Layer{-1000000, -1000000});
}

std::vector<GameObject*> Focus::reachable() {
  std::vector<GameObject*> out;
  for (const auto& c : reachableCandidates()) out.push_back(c.obj);
  return out;
}

bool Focus::takesKeys() {
  const std::uint64_t frame = engine().frameCount();
  if (keysFrame_ != frame) {
    keysFrame_ = frame;
    bool any = false;
    modalLayer(any);
    // Kept for the rest of the frame, so a press that closes the dialog does not change the answer
    // for behaviours that ask later.
    keysTaken_ = !modalOnly || any;
  }
  return keysTaken_;
}

namespace {
bool (*gTouchPrimary)() = nullptr;
}

void Focus::setTouchPrimaryQuery(bool (*query)()) { gTouchPrimary = query; }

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
  // On a touch device the ring means nothing to a finger: it waits for the first key.
  const bool keysInUse = keyboardUser_ || !gTouchPrimary || !gTouchPrimary();
  if (!visible_ || !keysInUse || !f || !live(*f) || !screenRect(*f, min, max)) {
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
    // saved_ works as a stack. From a focus A, a dialog at {10, 0} saves A, and a second at {10,
    // 5} saves the first one's focus; when the second closes, the layer drops back to {10, 0} and
    // that focus is taken off again.
    if (any && (!hadModal_ || modal > lastModal_)) {
      // A dialog opened: keep where the focus was, and start on the dialog's first control.
      saved_.push_back(focused_);
      focused_ = firstOf(candidates(modal));
      // Opened by a key (Escape, P): the player sees where the focus is at once.
      visible_ = visible_ || keyboardUser_;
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
  // A dialog whose controls come later (an advert's close control after its countdown) focuses the
  // first that comes; a screen starts on its FocusFirst control.
  if (!focused_.get() && (any || !started_)) {
    auto list = candidates(any ? modal : Layer{-1000000, -1000000});
    // firstOf() falls back to the first control of the list, which is wanted in a dialog. At the
    // start of a screen the mark is checked again, so a screen without one begins with nothing
    // focused.
    GameObject* first = firstOf(list);
    if (any) focused_ = first;
    else if (first && first->getComponent<FocusFirst>()) focused_ = first;
  }
  started_ = true;
}

void Focus::step(int by) {
  auto list = reachableCandidates();
  if (list.empty()) return;
  GameObject* f = focused_.get();
  auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.obj == f; });
  const int n = static_cast<int>(list.size());
  // With no focus in the list, going forward starts at the first control and going back at the
  // last. Otherwise n is added because % keeps the sign of a negative number: from index 0 of 5
  // with by = -1, (0 - 1 + 5) % 5 gives 4.
  int i = it == list.end() ? (by > 0 ? 0 : n - 1) : (static_cast<int>(it - list.begin()) + by % n + n) % n;
  focus(list[static_cast<std::size_t>(i)].obj);
}

void Focus::move(Vec2 dir) {
  auto list = reachableCandidates();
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
    // The vectors serve as pairs here: x holds the candidate's bound and y the focused control's,
    // both on the axis across the movement.
    lo = dir.x != 0 ? Vec2{c.min.y, it->min.y} : Vec2{c.min.x, it->min.x};
    hi = dir.x != 0 ? Vec2{c.max.y, it->max.y} : Vec2{c.max.x, it->max.x};
  };
  const Candidate* best = nullptr;
  float bestScore = 0;
  for (int pass = 0; pass < 2 && !best; ++pass) {
    for (const auto& c : list) {
      if (c.obj == f) continue;
      const Vec2 v = c.centre - from;
      // dir has length 1 along an axis, so along is the distance in that direction and side the
      // distance across it. Moving right from (100, 100) to a control at (200, 130) gives along
      // 100 and side 30: a score of 100.3 in the first pass, 160 in the second.
      const float along = v.x * dir.x + v.y * dir.y;
      const float side = std::fabs(v.x * dir.y - v.y * dir.x);
      // Leaves out controls behind the focused one or level with it.
      if (along <= 1) continue;
      float score = 0;
      if (pass == 0) {
        Vec2 lo, hi;
        across(c, lo, hi);
        if (std::max(lo.x, lo.y) >= std::min(hi.x, hi.y)) continue;  // no overlap across
        score = along + side * 0.01f;
      } else {
        // The second pass looks into a wide cone: at 40 pixels along, a control may lie up to 100
        // to the side.
        if (side > along * 2.5f) continue;
        score = along + 2 * side;
      }
      // On equal scores the earlier control in reading order stays.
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
  // A handler may destroy the object, so the loop of clicks asks keep before it touches *f again.
  ObjectRef keep = f;
  for (Pressable* p : pressablesOn(*f))
    if (p->enabled()) p->onPress(true);
  // The release also reaches a Pressable that its own onPress(true) disabled. The list is fetched
  // anew because handlers may change the components.
  for (Pressable* p : pressablesOn(*f)) p->onPress(false);
  for (Pressable* p : pressablesOn(*f)) {
    if (!keep.get() || !live(*f)) break;  // an earlier click closed it
    if (p->enabled()) p->onClick();
  }
}

void Focus::update() {
  InputState& in = engine().input();
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) keyboardUser_ = keyboardUser_ || in.keyDown(static_cast<Key>(k));
  // Comes after the key loop, so a pointer press in the same frame as a key wins. The ring hides,
  // but the focus itself stays where it is.
  if (in.mouseButtonDown(0)) visible_ = keyboardUser_ = false;
  // Asked before refresh() and before a key acts, so the answer describes the start of the frame.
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
        // With nothing focused the first key shows where the focus starts.
        if (!focused_.get()) step(1);
        else press();
        visible_ = true;
        modalFrame_ = 0;  // what the press opened or closed counts from now
      }
    }
  }
  // The keys belong to the screen now, so the ring is hidden without clearing the focus.
  if (!mine && modalOnly) {
    if (ring_) ring_->hide();
    return;
  }
  drawRing();
}

}  // namespace engine
