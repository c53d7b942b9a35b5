#pragma once
// The engine: owns every scene object, runs the frame, loads scenes, schedules delayed calls and
// routines, and holds the clock and the input state. One Engine is current at a time (a host
// makes it); game code reaches it through Engine::current().
//
// A frame, in order: the clock advances; queued input is applied; frame pollers run (web requests);
// behaviours added since the last frame get start(); update() runs on behaviours that declare it;
// due delayed calls run, then due routines; at the end of the frame, due delayed destroys are
// marked, marked objects are removed (onDisable, onDestroy, their delayed calls and routines
// dropped) and a requested scene load happens.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/id_table.h"
#include "engine/core/input.h"
#include "engine/core/routine.h"

namespace engine {

// Something the run owns beside its scene objects, attached by a layer above the core (the player's
// store and data folder: engine/io/player_data.h). It lives until the engine goes, after every
// object, and hears when the run ends so that it can finish its work.
class RunService {
 public:
  virtual ~RunService() = default;
  virtual void endRun() {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& current();
  static bool hasCurrent();
  // Counts engines made in this process; process-wide state keyed on it resets with a new engine.
  std::uint64_t serial() const { return serial_; }

  // ---- objects
  // Creates an active object at the origin, under parent (or at the root). Behaviours added to it
  // wake at once.
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  // Marks the object and its children; they are removed at the end of this frame (or of the frame
  // in which `delay` seconds have passed). Safe on an object already marked, and from inside its
  // own update.
  void destroy(GameObject* object, double delay = 0);
  void destroy(Component* component);
  // The first active, unmarked object with this name, in creation order.
  GameObject* find(const std::string& name) const;
  GameObject* objectById(std::uint64_t id) const;
  template <class T>
  T* findObjectOfType() const;
  template <class T>
  std::vector<T*> findObjectsOfType() const;
  std::size_t objectCount() const { return objects_.size(); }
  template <class F>
  void forEachObject(F&& f) const {
    for (const auto& o : objects_) f(*o);
  }

  // ---- scenes
  using SceneBuilder = std::function<void(Engine&)>;
  void registerScene(std::string name, int buildIndex, SceneBuilder builder);
  bool hasScene(const std::string& name) const;
  // Requests a load at the end of this frame. Unknown names are logged and ignored.
  void loadScene(const std::string& name);
  void loadScene(int buildIndex);
  // Loads at once (hosts use it for the first scene, outside a frame).
  bool loadSceneNow(const std::string& name);
  const std::string& activeScene() const { return activeScene_; }
  std::string sceneNameAt(int buildIndex) const;

  // ---- the frame
  void frame(double deltaSeconds);
  void sendApplicationPause(bool paused);
  void sendApplicationFocus(bool focused);
  // Every run ends here, whatever ends it (a window's close, the last frame of a headless run, a
  // quit the game asked for): a phone sends an app to the background before it closes and the
  // screens save their progress then, so the same pause goes out unless the app is in the
  // background already. Then writes the disk refused earlier get a last try, the store's before
  // the data folder's, so that a saved painting never lands without the payment for its cells.
  void endRun();
  double time() const { return time_; }
  double deltaTime() const { return deltaTime_; }
  std::uint64_t frameCount() const { return frameCount_; }
  InputState& input() { return input_; }
  InputQueue& inputQueue() { return queue_; }
  // Work polled once per frame, before the updates (the web client registers itself here). `busy`
  // says whether the poller has work in flight, so an idle host may sleep; without it the poller
  // counts as always busy.
  int addFramePoller(std::function<void()> poll, std::function<bool()> busy = {});
  void removeFramePoller(int id);
  // How long the engine can wait before its next frame has work to do, as far as it knows: 0 when
  // a routine waits for the next frame, a predicate or a web request, when a scene load or an
  // active behaviour's start is pending, while a pointer is held, or when the last frame asked for
  // the next (requestFrame); otherwise the time to the next due delayed call, timed
  // routine or delayed destroy (infinity when there is none). A host that drew nothing new may
  // sleep that long, or until input arrives. Behaviours' update() cannot be asked: they are run
  // again when the wait ends or input comes.
  double secondsUntilDue() const;
  // Asks for the next frame whatever else is due: a running animation calls it each frame.
  void requestFrame() { frameRequested_ = true; }
  // Work that can wait for later frames (the title's first build) takes a share of each frame:
  // it asks frameWorkLeft() before each piece and waits for the next frame when it says no. The
  // share is wall time since the frame began where the host runs in real time (a window), or a
  // count of pieces where the clock is fixed (headless, a recording, a replay), so that such runs
  // stay the same frame for frame on any machine.
  struct FrameWork {
    double seconds = 0;                   // > 0: a share of wall time, read from `clock`
    int pieces = 40;                      // otherwise: this many pieces a frame
    std::function<double()> clock = {};   // seconds; empty: the steady clock
  };
  void setFrameWork(FrameWork share);
  // True while this frame's share lasts; each call counts one piece.
  bool frameWorkLeft();
  // Asks the host to end the run after this frame.
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // ---- the logical screen
  // 1280 units high and as wide as the output's shape says (see Screen). Hosts set it before a
  // frame whenever the output's size changes; layouts read it through Screen::width().
  int screenWidth() const { return screenWidth_; }
  void setScreenWidth(int width);
  // Sets the width for an output of pixelWidth x pixelHeight real pixels.
  void setScreenShape(int pixelWidth, int pixelHeight);
  // Full screen as the game asks for it (a control) and as the host shows it. The window host
  // applies a request after the frame and reports the state; without a window it only records it.
  bool fullscreen() const { return fullscreen_; }
  void requestFullscreen(bool on) { fullscreenWanted_ = on; }
  // The pending request, once (hosts).
  std::optional<bool> takeFullscreenRequest() { return std::exchange(fullscreenWanted_, std::nullopt); }
  void setFullscreenShown(bool on) { fullscreen_ = on; }

  // ---- services of the layers above, one of each type; attaching a second replaces the first
  template <class T>
  T* service() const {
    for (const auto& [type, s] : services_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(s.get());
    return nullptr;
  }
  template <class T>
  T& attach(std::unique_ptr<T> s) {
    T& made = *s;
    for (auto& [type, old] : services_)
      if (type == std::type_index(typeid(T))) {
        old = std::move(s);
        return made;
      }
    services_.emplace_back(std::type_index(typeid(T)), std::move(s));
    return made;
  }

  // ---- named calls
  // Where an unknown handler name goes: by default one log line; tests make it a failure.
  using UnknownMethodReporter = std::function<void(const std::string&)>;
  static void setUnknownMethodReporter(UnknownMethodReporter reporter);
  static void reportUnknownMethod(const std::string& what);

  // Used by Behaviour and GameObject.
  void scheduleInvoke(Behaviour& b, const std::string& method, double delay, double repeat);
  bool isInvoking(const Behaviour& b, const std::string& method) const;
  void cancelInvokes(const Behaviour& b, const std::string* method);
  RoutineHandle startRoutine(Behaviour& b, Routine routine, std::string name);
  void stopRoutines(const Behaviour& b, const RoutineHandle* handle, const std::string* name);
  void registerComponent(Component& c, bool behaviour, bool overridesUpdate);
  void activationChanged(GameObject& root, bool nowActive);
  Component* componentById(std::uint64_t id) const;

 private:
  struct Invoke {
    std::uint64_t owner;  // component id
    std::string method;
    double due;
    double repeat;
    std::uint64_t seq;
  };
  struct RoutineEntry {
    std::uint64_t id;
    std::uint64_t owner;  // component id
    std::string name;
    Routine::Handle handle;
    double due = 0;
    std::uint64_t resumeFrame = 0;
    bool stopped = false;
  };
  struct DelayedDestroy {
    std::uint64_t object;
    double due;
  };
  struct SceneInfo {
    std::string name;
    int buildIndex;
    SceneBuilder builder;
  };

  void runStarts();
  void runUpdates();
  void runInvokes();
  void runRoutines();
  void endOfFrame();
  void removeMarked();
  void runDestroyHooks(const std::vector<Component*>& dyingComponents);
  void markTree(GameObject& o);
  bool resumeRoutine(RoutineEntry& e);  // false when finished
  void prepareWait(RoutineEntry& e);
  void dropRoutinesOf(std::uint64_t componentId);
  const SceneInfo* sceneByName(const std::string& name) const;
  void doLoad(const SceneInfo& s);
  bool ownerLive(std::uint64_t componentId) const;
  bool isRunning(std::uint64_t routineId) const;
  template <class F>
  void forEachActiveBehaviour(F&& f);

  static std::uint64_t nextSerial_;
  std::uint64_t serial_;
  std::uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<GameObject>> objects_;
  IdTable<GameObject> byId_;
  IdTable<Component> components_;
  std::vector<Behaviour*> updaters_;
  std::vector<std::uint64_t> pendingStart_;
  std::vector<Invoke> invokes_;
  std::uint64_t invokeSeq_ = 0;
  std::vector<RoutineEntry> routines_;
  std::vector<std::uint64_t> running_;  // routines being resumed, innermost last
  std::vector<DelayedDestroy> delayedDestroys_;
  bool anyMarked_ = false;
  // What was marked since the last removal, so that removing costs what was marked.
  std::vector<GameObject*> markedObjects_;
  std::vector<Component*> markedComponents_;
  std::vector<SceneInfo> scenes_;
  std::string activeScene_;
  std::string pendingScene_;
  double time_ = 0;
  double deltaTime_ = 0;
  std::uint64_t frameCount_ = 0;
  InputState input_;
  InputQueue queue_;
  struct Poller {
    int id;
    std::function<void()> poll;
    std::function<bool()> busy;
  };
  std::vector<Poller> pollers_;
  int nextPoller_ = 1;
  int screenWidth_ = 720;
  bool fullscreen_ = false;
  std::optional<bool> fullscreenWanted_;
  bool quitRequested_ = false;
  bool paused_ = false;  // the last application pause sent said "to the background"
  bool frameRequested_ = false;  // by something in the last frame, for the next one
  FrameWork frameWork_;
  double frameWorkStart_ = 0;
  int frameWorkPieces_ = 0;
  std::vector<std::pair<std::type_index, std::unique_ptr<RunService>>> services_;
};

template <class T>
T* Engine::findObjectOfType() const {
  for (const auto& o : objects_) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Engine::findObjectsOfType() const {
  std::vector<T*> out;
  for (const auto& o : objects_) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (!c->removed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

// Game time as the frame loop advances it.
struct Time {
  static float time();
  static float deltaTime();
  static std::uint64_t frameCount();
};

// Runs `method` on the active object named `objectName`, if there is one; otherwise nothing.
bool notify(const std::string& objectName, const std::string& method);
bool notify(const std::string& objectName, const std::string& method, const std::string& arg);

}  // namespace engine

namespace engine {

// A typed handle to a component that stays safe after it dies: get() then returns nullptr.
template <class T>
class ComponentRef {
 public:
  ComponentRef() = default;
  ComponentRef(T* c) : id_(c ? c->componentId() : 0) {}  // NOLINT: implicit on purpose
  T* get() const {
    if (id_ == 0 || !Engine::hasCurrent()) return nullptr;
    Component* c = Engine::current().componentById(id_);
    if (!c || c->gameObject().destroyed()) return nullptr;
    return dynamic_cast<T*>(c);
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { id_ = 0; }

 private:
  std::uint64_t id_ = 0;
};

}  // namespace engine
