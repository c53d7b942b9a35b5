/*
 * Gives Behaviour its enabled switch, its table of handlers by name, and short forwards to the
 * Engine, which keeps the delayed calls and routines. A call by name takes the first handler
 * declared under that name, and invoke checks the name before it schedules anything.
 */
#include "engine/core/behaviour.h"

#include "engine/core/engine.h"

namespace engine {

void Behaviour::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  bumpRenderEpochFor(RenderChange::Kind::Object, gameObject().id());
  // The flag is stored even when no hook may run yet. Engine reads enabled_ when the object wakes
  // or becomes active, and calls onEnable then.
  if (!gameObject().activeInHierarchy() || !awoken_) return;
  // enabledCalled_ keeps the hooks in pairs: onDisable follows only an onEnable that ran.
  if (on && !enabledCalled_) {
    enabledCalled_ = true;
    onEnable();
  } else if (!on && enabledCalled_) {
    enabledCalled_ = false;
    onDisable();
  }
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && !gameObject().destroyed() && gameObject().activeInHierarchy();
}

bool Behaviour::hasHandler(const std::string& method) const {
  for (const auto& h : handlers_)
    if (h.name == method) return true;
  return false;
}

bool Behaviour::callHandler(const std::string& method, const std::string* arg) {
  for (std::size_t i = 0; i < handlers_.size(); ++i) {
    if (handlers_[i].name == method) {
      auto fn = handlers_[i].fn;  // the handler may declare more handlers
      fn(arg);
      return true;
    }
  }
  return false;
}

void Behaviour::invoke(const std::string& method, double seconds, double repeat) {
  if (!hasHandler(method)) {
    Engine::reportUnknownMethod("Invoke " + method + " has no handler on \"" + gameObject().name + "\"");
    return;
  }
  engine().scheduleInvoke(*this, method, seconds, repeat);
}

bool Behaviour::isInvoking(const std::string& method) const { return engine().isInvoking(*this, method); }
void Behaviour::cancelInvoke(const std::string& method) { engine().cancelInvokes(*this, &method); }
void Behaviour::cancelInvoke() { engine().cancelInvokes(*this, nullptr); }

RoutineHandle Behaviour::startRoutine(Routine routine, std::string name) {
  return engine().startRoutine(*this, std::move(routine), std::move(name));
}
// Null means "do not filter by this", so one engine call serves both forms.
void Behaviour::stopRoutine(RoutineHandle h) { engine().stopRoutines(*this, &h, nullptr); }
void Behaviour::stopRoutine(const std::string& name) { engine().stopRoutines(*this, nullptr, &name); }

}  // namespace engine
