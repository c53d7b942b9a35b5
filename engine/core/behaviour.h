#pragma once
// A behaviour is a component with optional hooks. The engine calls, per behaviour:
// awake (when it is added to an active object, or when its object first becomes active),
// onEnable (after awake and on every later activation), start (once, before its first update),
// update (every frame, only for types that declare their own update), onDisable, onDestroy
// (when its object is removed at the end of the frame), and the app's pause and focus events.
//
// Named handlers: a behaviour declares the methods others may call by name, once, in its
// constructor or awake: handles("clear", &LevelManager::clear), or a callable that hands on to a
// part: handles("pauseGame", [this] { flow.pauseGame(); }). sendMessage, invoke and buttons all go
// through that table.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace engine {

class Behaviour : public Component {
 public:
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onApplicationPause(bool paused) {}
  virtual void onApplicationFocus(bool focused) {}

  // A disabled behaviour gets no update; its routines and delayed calls still run.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;

  Transform& transform() const { return gameObject().transform; }
  Engine& engine() const { return gameObject().engine(); }

  bool hasHandler(const std::string& method) const;
  // Runs the named handler on this behaviour; false if it declares none (not reported).
  bool callHandler(const std::string& method, const std::string* arg = nullptr);

  // Delayed call of a named handler after `seconds` of game time, then every `repeat` seconds if
  // repeat > 0. Dies with the object. An unknown name is reported at once and nothing is scheduled.
  void invoke(const std::string& method, double seconds, double repeat = 0);
  bool isInvoking(const std::string& method) const;
  void cancelInvoke(const std::string& method);
  void cancelInvoke();

  // Starts a routine owned by this behaviour; its first segment runs now. A name lets
  // stopRoutine(name) find it later.
  RoutineHandle startRoutine(Routine routine, std::string name = {});
  void stopRoutine(RoutineHandle h);
  void stopRoutine(const std::string& name);

 protected:
  Behaviour() = default;

  template <class T>
  void handles(std::string method, void (T::*fn)()) {
    handlers_.push_back({std::move(method), [this, fn](const std::string*) { (static_cast<T*>(this)->*fn)(); }});
  }
  template <class T>
  void handles(std::string method, void (T::*fn)(const std::string&)) {
    handlers_.push_back({std::move(method), [this, fn](const std::string* a) {
                           (static_cast<T*>(this)->*fn)(a ? *a : std::string());
                         }});
  }
  template <class T>
  void handles(std::string method, void (T::*fn)(std::string)) {
    handlers_.push_back({std::move(method), [this, fn](const std::string* a) {
                           (static_cast<T*>(this)->*fn)(a ? *a : std::string());
                         }});
  }
  // A handler that starts a routine, as a named method that returns one.
  template <class T>
  void handles(std::string method, Routine (T::*fn)()) {
    std::string n = method;
    handlers_.push_back({std::move(method), [this, fn, n](const std::string*) {
                           startRoutine((static_cast<T*>(this)->*fn)(), n);
                         }});
  }
  // A handler that is any callable, for a name that a part of the behaviour answers:
  // handles("pauseGame", [this] { flow.pauseGame(); }). The callable must not outlive the behaviour.
  void handles(std::string method, std::function<void()> fn) {
    handlers_.push_back({std::move(method), [fn = std::move(fn)](const std::string*) { fn(); }});
  }
  void handles(std::string method, std::function<void(const std::string&)> fn) {
    handlers_.push_back(
        {std::move(method), [fn = std::move(fn)](const std::string* a) { fn(a ? *a : std::string()); }});
  }

 private:
  friend class Engine;
  friend class GameObject;
  struct Handler {
    std::string name;
    std::function<void(const std::string*)> fn;
  };
  std::vector<Handler> handlers_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran and no onDisable since
  bool updates_ = false;
};

}  // namespace engine
