/*
 * Drives the game frame by frame and owns its objects, scenes, delayed calls and routines. A frame
 * takes input and pollers first, then starts, updates, delayed calls, routines and the end of the
 * frame. Destruction has two steps: marking sets flags and queues the victims, and removeMarked
 * later runs their hooks, clears the tables and frees them. Starts, delayed calls and routines
 * refer to their component by id and look it up when due, because it may be gone by then.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

#include "engine/core/log.h"

namespace engine {
namespace {
Engine* gCurrent = nullptr;
// Built on first use, so it is ready whatever order static objects are initialised in. All engines
// share it.
Engine::UnknownMethodReporter& reporter() {
  static Engine::UnknownMethodReporter r;
  return r;
}
// Slack for rounding in summed times: ten steps of 0.1 add up to 0.9999999999999999, and a call
// due at 1.0 must still run in that frame.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

std::uint64_t Engine::nextSerial_ = 1;

// The bare throw raises the current exception again so that the handlers can tell its type.
// Nothing reaches whoever resumed the routine, so one failing routine does not break the frame.
void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    log(std::string("routine failed: ") + e.what());
  } catch (...) {
    log("routine failed");
  }
}

Engine::Engine() : serial_(nextSerial_++) { gCurrent = this; }

Engine::~Engine() {
  // Tear down as a quitting app does: every object goes, with its hooks.
  for (auto& o : objects_)
    if (!o->destroyed_) markTree(*o);
  removeMarked();
  // An entry does not free its coroutine frame when it is erased, so whatever is left is destroyed
  // by hand.
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  // If a newer engine was made in the meantime, it stays current when this older one goes.
  if (gCurrent == this) gCurrent = nullptr;
}

// Needs a living current engine; ask hasCurrent() first when that is in doubt.
Engine& Engine::current() { return *gCurrent; }
bool Engine::hasCurrent() { return gCurrent != nullptr; }

void Engine::setUnknownMethodReporter(UnknownMethodReporter r) { reporter() = std::move(r); }
void Engine::reportUnknownMethod(const std::string& what) {
  if (reporter())
    reporter()(what);
  else
    log(what);
}

// ---------------------------------------------------------------- objects

GameObject* Engine::createObject(std::string name, GameObject* parent) {
  auto o = std::unique_ptr<GameObject>(new GameObject(*this));
  // Ids rise and objects are appended, so objects_ stays sorted by id. The binary search in
  // removeMarked depends on that.
  o->id_ = nextId_++;
  o->name = std::move(name);
  o->transform.self_ = o.get();
  GameObject* raw = o.get();
  byId_.insert(raw->id_, raw);
  objects_.push_back(std::move(o));
  if (parent) raw->transform.setParent(parent);
  else bumpRenderEpochFor(RenderChange::Kind::Object, raw->id_);
  return raw;
}

void Engine::registerComponent(Component& c, bool behaviour, bool overridesUpdate) {
  c.id_ = nextId_++;
  components_.insert(c.id_, &c);
  if (!behaviour) return;
  auto& b = static_cast<Behaviour&>(c);
  b.updates_ = overridesUpdate;
  if (overridesUpdate) updaters_.push_back(&b);
  // On an inactive object nothing runs here; activationChanged does the same steps when the object
  // first becomes active.
  if (c.owner_->activeInHierarchy() && !c.owner_->destroyed_) {
    b.awoken_ = true;
    b.awake();
    // awake() may have changed the state: it can disable or destroy this behaviour, or switch it
    // off and on again, in which case setEnabled has already called onEnable.
    if (b.enabled_ && !c.removed_ && !b.enabledCalled_) {
      b.enabledCalled_ = true;
      b.onEnable();
    }
    // Queued even if disabled; runStarts keeps the id until the behaviour may start.
    pendingStart_.push_back(c.id_);
  }
}

Component* Engine::componentById(std::uint64_t id) const {
  return components_.find(id);
}

// False as soon as the component or its object is marked, even though both stay in memory until
// removeMarked.
bool Engine::ownerLive(std::uint64_t componentId) const {
  Component* c = componentById(componentId);
  return c && !c->removed_ && !c->owner_->destroyed_;
}

// Walks the tree below root with its own stack. A child that is switched off itself was inactive
// before and stays so, and its whole subtree is skipped.
void Engine::activationChanged(GameObject& root, bool nowActive) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (g != &root && !g->activeSelf_) continue;  // its subtree did not change
    // By index, with the size read each time, because a hook may add components and move the list.
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (!c->behaviour_ || c->removed_) continue;
      auto* b = static_cast<Behaviour*>(c);
      if (nowActive) {
        if (!b->awoken_) {
          b->awoken_ = true;
          b->awake();
        }
        if (b->enabled_ && !b->enabledCalled_) {
          b->enabledCalled_ = true;
          b->onEnable();
        }
        // An object switched off and on before its first start is queued twice; the second entry
        // is skipped because started_ is set by then.
        if (!b->started_) pendingStart_.push_back(c->id_);
      } else {
        // Routines stop when their object goes inactive; delayed calls keep their time.
        stopRoutines(*b, nullptr, nullptr);
        if (b->enabledCalled_) {
          b->enabledCalled_ = false;
          b->onDisable();
        }
      }
    }
    for (GameObject* ch : g->transform.children_) stack.push_back(ch);
  }
}

// Stops at an object that is already marked, so none is queued twice.
void Engine::markTree(GameObject& o) {
  if (o.destroyed_) return;
  o.destroyed_ = true;
  anyMarked_ = true;
  markedObjects_.push_back(&o);
  for (GameObject* c : o.transform.children_) markTree(*c);
}

void Engine::destroy(GameObject* object, double delay) {
  if (!object || object->destroyed_) return;
  if (delay > 0) {
    // Keeps the id, not the pointer, since the object may go earlier by another way. With time_ at
    // 5 and a delay of 2 it is marked at the end of the first frame to reach 7.
    delayedDestroys_.push_back({object->id_, time_ + delay});
    return;
  }
  markTree(*object);
}

void Engine::destroy(Component* component) {
  if (!component || component->removed_) return;
  // Ends starts, updates and delayed calls for it at once; its hooks and its memory wait for
  // removeMarked.
  component->removed_ = true;
  anyMarked_ = true;
  markedComponents_.push_back(component);
}

// Among active objects with the same name, the one made first wins.
GameObject* Engine::find(const std::string& name) const {
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->name == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* Engine::objectById(std::uint64_t id) const {
  return byId_.find(id);
}

void Engine::removeMarked() {
  if (!anyMarked_) return;
  // Cleared before the hooks run, so that a mark made by a hook sets it again for the next call.
  anyMarked_ = false;
  // This round removes what was marked so far; what its hooks mark goes next time.
  std::vector<GameObject*> dying = std::move(markedObjects_);
  std::vector<Component*> marked = std::move(markedComponents_);
  // A moved-from vector has no promised content, and the hooks push into these lists.
  markedObjects_.clear();
  markedComponents_.clear();
  // Objects keep the order they were made in (ids rise), which is the order hooks have always run in.
  auto byId = [](const GameObject* x, const GameObject* y) { return x->id_ < y->id_; };
  std::sort(dying.begin(), dying.end(), byId);
  std::vector<std::uint64_t> dyingIds;  // by value: the objects go while this is still asked
  dyingIds.reserve(dying.size());
  for (const GameObject* g : dying) dyingIds.push_back(g->id_);
  auto isDying = [&](const GameObject* g) { return std::binary_search(dyingIds.begin(), dyingIds.end(), g->id_); };
  // Objects that lose components and live on.
  std::vector<GameObject*> trimmed;
  // A dying owner brings all its components along anyway, so only owners that live on are gathered
  // here.
  for (Component* c : marked)
    if (!c->owner_->destroyed_ || !isDying(c->owner_)) trimmed.push_back(c->owner_);
  std::sort(trimmed.begin(), trimmed.end(), byId);
  // Two components removed from one object list it twice; its hooks must be gathered once.
  trimmed.erase(std::unique(trimmed.begin(), trimmed.end()), trimmed.end());
  std::vector<GameObject*> touched;
  // Both lists are sorted by id, as merge requires, and have no object in common.
  std::merge(dying.begin(), dying.end(), trimmed.begin(), trimmed.end(), std::back_inserter(touched), byId);
  // Hooks first, while every object still exists, children before parents.
  std::vector<Component*> dyingComponents;
  for (GameObject* o : touched)
    for (auto& c : o->components_)
      if (isDying(o) || c->removed_) dyingComponents.push_back(c.get());
  runDestroyHooks(dyingComponents);
  // Comes after the hooks, so that routines and delayed calls which a hook started on a dying
  // component are dropped too.
  for (Component* c : dyingComponents) {
    dropRoutinesOf(c->id_);
    std::erase_if(invokes_, [&](const Invoke& i) { return i.owner == c->id_; });
    components_.erase(c->id_);
  }
  // updaters_ holds bare pointers, so they must leave before the components are freed.
  // runDestroyHooks has set removed_ on each dying component, so this one test finds them.
  if (!dyingComponents.empty()) std::erase_if(updaters_, [](Behaviour* b) { return b->removed_; });
  // Unlink the dying from surviving parents: one pass per parent, not one per child.
  std::vector<GameObject*> parents;
  // Links between two dying objects need no care, as both ends go.
  for (GameObject* g : dying) {
    if (GameObject* p = g->transform.parent_; p && !isDying(p) &&
                                              std::find(parents.begin(), parents.end(), p) == parents.end())
      parents.push_back(p);
    byId_.erase(g->id_);
  }
  for (GameObject* p : parents)
    std::erase_if(p->transform.children_, [&](GameObject* c) { return isDying(c); });
  for (GameObject* o : trimmed)
    if (!isDying(o)) std::erase_if(o->components_, [](const auto& c) { return c->removed_; });
  // Only components went, so objects_ stays as it is; the search below needs a first dying id.
  if (dying.empty()) return;
  // objects_ is in id order too: only the part from the first dying object on is compacted.
  auto from = std::lower_bound(objects_.begin(), objects_.end(), dyingIds.front(),
                               [](const auto& o, std::uint64_t id) { return o->id_ < id; });
  // Frees the objects, after the tables have let go of them. remove_if keeps the order of the
  // rest, so the list stays sorted. With 7 and 9 dying, everything before 7 is left untouched.
  objects_.erase(std::remove_if(from, objects_.end(), [&](const auto& o) { return isDying(o.get()); }), objects_.end());
}

void Engine::runDestroyHooks(const std::vector<Component*>& dyingComponents) {
  // Backwards through a list in id order: objects 3, 5 and 8 get their hooks as 8, 5, 3, and
  // within an object the last component comes first.
  for (auto it = dyingComponents.rbegin(); it != dyingComponents.rend(); ++it) {
    Component* c = *it;
    // Set before the hooks, so a hook that destroys its own component changes nothing.
    c->removed_ = true;
    if (!c->behaviour_) continue;
    auto* b = static_cast<Behaviour*>(c);
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->onDisable();
    }
    // A behaviour whose object was never active had no awake(), so it gets no onDestroy() either.
    if (b->awoken_) b->onDestroy();
  }
}

// ---------------------------------------------------------------- scenes

void Engine::registerScene(std::string name, int buildIndex, SceneBuilder builder) {
  // Registering a name again replaces the earlier scene.
  std::erase_if(scenes_, [&](const SceneInfo& s) { return s.name == name; });
  scenes_.push_back({std::move(name), buildIndex, std::move(builder)});
}

bool Engine::hasScene(const std::string& name) const { return sceneByName(name) != nullptr; }

const Engine::SceneInfo* Engine::sceneByName(const std::string& name) const {
  for (const auto& s : scenes_)
    if (s.name == name) return &s;
  return nullptr;
}

// An empty result means no scene has this index; loadScene reads it that way.
std::string Engine::sceneNameAt(int buildIndex) const {
  for (const auto& s : scenes_)
    if (s.buildIndex == buildIndex) return s.name;
  return {};
}

void Engine::loadScene(const std::string& name) {
  if (!sceneByName(name)) {
    log("Scene '" + name + "' couldn't be loaded: it is not registered");
    return;
  }
  // Only noted here and loaded in endOfFrame, so the calling scene finishes its frame. Of several
  // requests in one frame the last wins.
  pendingScene_ = name;
}

void Engine::loadScene(int buildIndex) {
  std::string name = sceneNameAt(buildIndex);
  if (name.empty()) {
    log("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: it is not registered");
    return;
  }
  pendingScene_ = name;
}

bool Engine::loadSceneNow(const std::string& name) {
  const SceneInfo* s = sceneByName(name);
  if (!s) {
    log("Scene '" + name + "' couldn't be loaded: it is not registered");
    return false;
  }
  // Frees the old scene before returning, so the caller's pointers to its objects are dead
  // afterwards. The start() of the new behaviours waits for the next runStarts.
  doLoad(*s);
  return true;
}

void Engine::doLoad(const SceneInfo& s) {
  // Only roots are asked: survives_ on a root keeps its whole tree.
  for (auto& o : objects_)
    if (!o->transform.parent_ && !o->survives_) markTree(*o);
  delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                        [&](const DelayedDestroy& d) {
                                          GameObject* g = objectById(d.object);
                                          return !g || g->destroyed_;
                                        }),
                         delayedDestroys_.end());
  removeMarked();
  // Set between the two scenes: the destroy hooks of the old one still see the old name, and
  // awake() in the new one sees the new name.
  activeScene_ = s.name;
  SceneBuilder builder = s.builder;  // the builder may register scenes
  builder(*this);
}

// ---------------------------------------------------------------- frame

int Engine::addFramePoller(std::function<void()> poll, std::function<bool()> busy) {
  int id = nextPoller_++;
  pollers_.push_back({id, std::move(poll), std::move(busy)});
  return id;
}

void Engine::removeFramePoller(int id) {
  std::erase_if(pollers_, [&](const Poller& p) { return p.id == id; });
}

namespace {
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void Engine::setFrameWork(FrameWork share) { frameWork_ = std::move(share); }

// Call it after each piece of work. A time budget above zero decides alone; otherwise pieces are
// counted: with pieces at 3 the first two calls in a frame return true and the third returns
// false.
bool Engine::frameWorkLeft() {
  ++frameWorkPieces_;
  if (frameWork_.seconds > 0) {
    const double now = frameWork_.clock ? frameWork_.clock() : steadySeconds();
    return now - frameWorkStart_ < frameWork_.seconds;
  }
  return frameWorkPieces_ < frameWork_.pieces;
}

void Engine::frame(double dt) {
  ++frameCount_;
  // Cleared at the start, so a request made during this frame counts for the next one.
  frameRequested_ = false;
  frameWorkPieces_ = 0;
  if (frameWork_.seconds > 0) frameWorkStart_ = frameWork_.clock ? frameWork_.clock() : steadySeconds();
  deltaTime_ = dt;
  time_ += dt;
  input_.beginFrame(queue_, time_);
  for (std::size_t i = 0; i < pollers_.size(); ++i) {
    // Copied, because a poller may add or remove pollers, itself included, while it runs.
    auto poll = pollers_[i].poll;
    poll();
  }
  runStarts();
  runUpdates();
  runInvokes();
  runRoutines();
  endOfFrame();
}

// Tells how long the caller can wait before the next frame: 0 for at once, infinity when nothing
// is waiting. With time_ at 10, a call due at 12.5 and a destroy due at 11, the answer is 1.
// Having an update() does not by itself ask for a frame.
double Engine::secondsUntilDue() const {
  if (frameRequested_ || !pendingScene_.empty() || input_.touchCount() > 0 || !queue_.empty() || input_.wantsFrames())
    return 0;
  // Behaviours waiting for start() while inactive wait for no frame.
  for (std::uint64_t id : pendingStart_) {
    Component* c = componentById(id);
    if (c && !c->removed_ && !static_cast<Behaviour*>(c)->started_ && static_cast<Behaviour*>(c)->isActiveAndEnabled()) return 0;
  }
  // A poller without a busy function counts as busy.
  for (const auto& p : pollers_)
    if (!p.busy || p.busy()) return 0;
  double due = std::numeric_limits<double>::infinity();
  for (const auto& i : invokes_) due = std::min(due, i.due - time_);
  for (const auto& r : routines_) {
    if (r.stopped) continue;
    const RoutineWait& w = r.handle.promise().wait;
    // Waits for a frame or a predicate have no known end, so they have to be looked at every
    // frame.
    if (w.kind != RoutineWait::Kind::Seconds) return 0;
    due = std::min(due, r.due - time_);
  }
  for (const auto& d : delayedDestroys_) due = std::min(due, d.due - time_);
  // Something overdue gives a negative difference, which means now.
  return std::max(0.0, due);
}

void Engine::runStarts() {
  // start() may add behaviours; they start in the same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = componentById(pendingStart_[i]);
    if (!c || c->removed_) continue;
    auto* b = static_cast<Behaviour*>(c);
    if (b->started_ || !b->isActiveAndEnabled()) continue;
    // Set before the call, so a nested pass or a second entry cannot start it again.
    b->started_ = true;
    b->start();
  }
  // Behaviours that are disabled or inactive stay queued and start in the first pass after that
  // changes.
  std::erase_if(pendingStart_, [&](std::uint64_t id) {
    Component* c = componentById(id);
    return !c || c->removed_ || static_cast<Behaviour*>(c)->started_;
  });
}

void Engine::runUpdates() {
  const std::size_t n = updaters_.size();  // behaviours added during updates wait for next frame
  // The size is tested again each round because an update that calls loadSceneNow can shrink the
  // list.
  for (std::size_t i = 0; i < n && i < updaters_.size(); ++i) {
    Behaviour* b = updaters_[i];
    if (b->removed_ || !b->started_ || !b->isActiveAndEnabled()) continue;
    b->update();
  }
}

// Searches afresh after each call, since a handler may schedule or cancel others. A call scheduled
// with no delay by a handler still runs in this pass.
void Engine::runInvokes() {
  for (;;) {
    // The earliest due call first; ties in the order they were asked for.
    auto best = invokes_.end();
    for (auto it = invokes_.begin(); it != invokes_.end(); ++it) {
      if (it->due > time_ + kTimeEpsilon) continue;
      if (best == invokes_.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq)) best = it;
    }
    if (best == invokes_.end()) return;
    // A copy, because the entry is erased or moved before its handler is done.
    Invoke inv = *best;
    if (inv.repeat > 0) {
      // Counts on from the due time, not from now, so late frames cause no drift and missed
      // repeats are caught up. Due at 0.25 with repeat 0.25 and time_ at 1.0, it runs four times
      // and is next due at 1.25.
      best->due += inv.repeat;
      // A new number puts it behind other calls due at the same moment.
      best->seq = invokeSeq_++;
    } else {
      invokes_.erase(best);
    }
    // The owner may be marked but not yet removed. Being disabled or inactive does not hold a call
    // back.
    if (!ownerLive(inv.owner)) continue;
    static_cast<Behaviour*>(componentById(inv.owner))->callHandler(inv.method);
  }
}

void Engine::scheduleInvoke(Behaviour& b, const std::string& method, double delay, double repeat) {
  invokes_.push_back({b.componentId(), method, time_ + std::max(0.0, delay), repeat, invokeSeq_++});
}

bool Engine::isInvoking(const Behaviour& b, const std::string& method) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](const Invoke& i) { return i.owner == b.componentId() && i.method == method; });
}

void Engine::cancelInvokes(const Behaviour& b, const std::string* method) {
  std::erase_if(invokes_, [&](const Invoke& i) {
    return i.owner == b.componentId() && (!method || i.method == *method);
  });
}

RoutineHandle Engine::startRoutine(Behaviour& b, Routine routine, std::string name) {
  if (!routine.valid()) return {};
  // A disabled behaviour may still start routines; only its object has to be active.
  if (b.removed_ || b.gameObject().destroyed_ || !b.gameObject().activeInHierarchy()) {
    log("Coroutine '" + name + "' couldn't be started because \"" + b.gameObject().name + "\" is inactive");
    return {};
  }
  // release() hands the coroutine frame to this entry, and from here on the engine must destroy
  // it.
  RoutineEntry e{nextId_++, b.componentId(), std::move(name), routine.release()};
  std::uint64_t id = e.id;
  routines_.push_back(std::move(e));
  // The first segment runs now. Look the entry up again after: the segment may start others.
  std::size_t idx = routines_.size() - 1;
  // False means the routine finished or was stopped in its first segment. It is no longer running,
  // so its frame can be destroyed here.
  if (!resumeRoutine(routines_[idx])) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [&](const RoutineEntry& r) { return r.id == id; });
    if (it != routines_.end()) {
      it->handle.destroy();
      routines_.erase(it);
    }
    // The id matches no entry any more, so stopping by this handle does nothing.
    return {id};
  }
  return {id};
}

bool Engine::resumeRoutine(RoutineEntry& e) {
  // Copied first: the body may start routines, which can move routines_ and leave e dangling.
  std::uint64_t id = e.id;
  Routine::Handle h = e.handle;
  // A stack, because a routine may start another one while it runs itself.
  running_.push_back(id);
  // Clears the last wait, so it does not carry over when the next suspension sets none.
  h.promise().wait = {};
  h.resume();
  running_.pop_back();
  auto it = std::find_if(routines_.begin(), routines_.end(), [&](const RoutineEntry& r) { return r.id == id; });
  if (it == routines_.end()) return false;
  // The frame is left for the caller to destroy.
  if (h.done() || it->stopped) return false;
  prepareWait(*it);
  return true;
}

void Engine::prepareWait(RoutineEntry& e) {
  const RoutineWait& w = e.handle.promise().wait;
  e.due = 0;
  // At least one frame passes between segments: started during update in frame 10, the routine
  // resumes in frame 11 at the earliest, even after a wait of 0 seconds.
  e.resumeFrame = frameCount_ + 1;
  if (w.kind == RoutineWait::Kind::Seconds) e.due = time_ + w.seconds;
}

void Engine::runRoutines() {
  // A snapshot of ids: routines started during this pass are not in it, and the list may change
  // while bodies run.
  std::vector<std::uint64_t> ids;
  ids.reserve(routines_.size());
  for (const auto& r : routines_) ids.push_back(r.id);
  for (std::uint64_t id : ids) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [&](const RoutineEntry& r) { return r.id == id; });
    if (it == routines_.end() || it->stopped) continue;
    if (!ownerLive(it->owner)) {
      it->stopped = true;
      continue;
    }
    if (frameCount_ < it->resumeFrame) continue;
    const RoutineWait& w = it->handle.promise().wait;
    if (w.kind == RoutineWait::Kind::Seconds && time_ + kTimeEpsilon < it->due) continue;
    // A predicate wait with an empty predicate counts as fulfilled.
    if (w.kind == RoutineWait::Kind::Predicate && w.predicate && !w.predicate()) continue;
    if (!resumeRoutine(*it)) {
      auto jt = std::find_if(routines_.begin(), routines_.end(), [&](const RoutineEntry& r) { return r.id == id; });
      // Looked up again because the body may have moved the list. The sweep below destroys the
      // frame.
      if (jt != routines_.end()) jt->stopped = true;
    }
  }
  // Destroy finished and stopped frames outside any resume.
  for (auto& r : routines_)
    if (r.stopped && r.handle && !isRunning(r.id)) {
      r.handle.destroy();
      r.handle = {};
    }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

// The filters add up, and a null one does not filter; with both null every routine of this
// behaviour stops.
void Engine::stopRoutines(const Behaviour& b, const RoutineHandle* handle, const std::string* name) {
  for (auto& r : routines_) {
    if (r.owner != b.componentId()) continue;
    if (handle && r.id != handle->id) continue;
    if (name && r.name != *name) continue;
    r.stopped = true;
  }
  // Frames not running now can go at once; a routine that stops itself is destroyed after it suspends.
  for (auto& r : routines_)
    if (r.stopped && r.handle && !isRunning(r.id)) {
      r.handle.destroy();
      // An empty handle marks the entry for the erase below.
      r.handle = {};
    }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

// Takes an id because removeMarked calls it for plain components as well as behaviours.
void Engine::dropRoutinesOf(std::uint64_t componentId) {
  for (auto& r : routines_)
    if (r.owner == componentId) r.stopped = true;
  for (auto& r : routines_)
    if (r.stopped && r.handle && !isRunning(r.id)) {
      r.handle.destroy();
      r.handle = {};
    }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

void Engine::endOfFrame() {
  for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
    if (it->due <= time_ + kTimeEpsilon) {
      // Marked before removeMarked below, so delayed destroys go in the same round as those asked
      // for during the frame.
      if (GameObject* g = objectById(it->object)) markTree(*g);
      it = delayedDestroys_.erase(it);
    } else {
      ++it;
    }
  }
  removeMarked();
  if (!pendingScene_.empty()) {
    // Emptied before loading, so a scene requested by the builder or by a hook is kept for the
    // next frame.
    std::string name = std::exchange(pendingScene_, {});
    if (const SceneInfo* s = sceneByName(name)) {
      doLoad(*s);
      // The new scene starts before it is first drawn: otherwise its first frame shows every
      // panel that start() hides (and costs as much to draw as all of them).
      runStarts();
    }
  }
}

template <class F>
void Engine::forEachActiveBehaviour(F&& f) {
  // Ids first: a handler may create or destroy objects.
  std::vector<std::uint64_t> ids;
  for (auto& o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy())
      for (auto& c : o->components_)
        if (c->behaviour_ && !c->removed_) ids.push_back(c->id_);
  // Checked again, because an earlier handler may have destroyed this one's object.
  for (auto id : ids)
    if (ownerLive(id)) f(*static_cast<Behaviour*>(componentById(id)));
}

void Engine::setScreenWidth(int width) {
  // A width of zero or less is ignored and the last good one stays.
  if (width <= 0 || width == screenWidth_) return;
  screenWidth_ = width;
  frameRequested_ = true;  // the screens lay themselves out again in the next frame
}

void Engine::setScreenShape(int pixelWidth, int pixelHeight) { setScreenWidth(Screen::widthFor(pixelWidth, pixelHeight)); }

void Engine::sendApplicationPause(bool paused) {
  paused_ = paused;
  // The first argument tells pause (true) from focus (false). The tap hears of it before the
  // behaviours react.
  if (queue_.tap.lifecycle) queue_.tap.lifecycle(true, paused);
  forEachActiveBehaviour([&](Behaviour& b) { b.onApplicationPause(paused); });
}

void Engine::endRun() {
  // Not input: a recording of the run does not keep it, and its replay ends the same way.
  if (!paused_) {
    paused_ = true;
    forEachActiveBehaviour([&](Behaviour& b) { b.onApplicationPause(true); });
  }
  // Services come last, so they can still take in what the behaviours did on pause.
  for (auto& [type, s] : services_) s->endRun();
}

void Engine::sendApplicationFocus(bool focused) {
  if (queue_.tap.lifecycle) queue_.tap.lifecycle(false, focused);
  forEachActiveBehaviour([&](Behaviour& b) { b.onApplicationFocus(focused); });
}

// Destroying a coroutine that is not suspended is undefined, so each sweep asks this first.
// Several ids can be running at once when routines nest.
bool Engine::isRunning(std::uint64_t routineId) const {
  return std::find(running_.begin(), running_.end(), routineId) != running_.end();
}

// ---------------------------------------------------------------- helpers

float Time::time() { return static_cast<float>(Engine::current().time()); }
float Time::deltaTime() { return static_cast<float>(Engine::current().deltaTime()); }
std::uint64_t Time::frameCount() { return Engine::current().frameCount(); }

// False if no active object has this name; otherwise the result of sendMessage.
bool notify(const std::string& objectName, const std::string& method) {
  GameObject* g = Engine::current().find(objectName);
  return g && g->sendMessage(method);
}

bool notify(const std::string& objectName, const std::string& method, const std::string& arg) {
  GameObject* g = Engine::current().find(objectName);
  return g && g->sendMessage(method, arg);
}

}  // namespace engine
