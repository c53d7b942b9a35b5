#pragma once
// Singleton<T>: a behaviour base whose Instance() finds or creates the one T and keeps it alive
// across scene loads. Once any T has been destroyed (as when the app quits), Instance() returns
// nullptr for the rest of the run; callers must then do nothing.
//
// The statics are per T and per engine: a new Engine is a new run of the app.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/engine.h"

namespace game {

template <class T>
class Singleton : public engine::Behaviour {
 public:
  static T* Instance() {
    auto& s = state();
    if (s.applicationIsQuitting) return nullptr;
    std::lock_guard<std::mutex> guard(_lock);
    if (!s._instance) {
      auto& e = engine::Engine::current();
      T* found = e.findObjectOfType<T>();
      s._instance = found;
      if (e.findObjectsOfType<T>().size() >= 2) return found;
      if (!found) {
        engine::GameObject* o = e.createObject(typeName());
        T* made = o->addComponent<T>();
        s._instance = made;
        o->dontDestroyOnLoad();
      }
    }
    return s._instance.get();
  }

  static bool applicationIsQuitting() { return state().applicationIsQuitting; }

  void onDestroy() override { state().applicationIsQuitting = true; }

 protected:
  Singleton() = default;

 private:
  struct State {
    std::uint64_t engineSerial = 0;
    engine::ComponentRef<T> _instance;
    bool applicationIsQuitting = false;
  };
  static State& state() {
    static State s;
    auto serial = engine::Engine::current().serial();
    if (s.engineSerial != serial) s = State{serial, {}, false};
    return s;
  }
  // The type's own name without namespaces: "AdMobManager", "AudioManager", "RewardBridgeAES".
  static std::string typeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    std::string n = (status == 0 && d) ? d.get() : typeid(T).name();
    auto colon = n.rfind("::");
    return colon == std::string::npos ? n : n.substr(colon + 2);
  }
  static inline std::mutex _lock;
};

}  // namespace game
