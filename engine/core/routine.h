#pragma once
// Routines: C++20 coroutines that run across frames on the main thread.
//
//   engine::Routine LevelManager::timerCount() {
//     while (magicTime > 0) co_await engine::seconds(1);
//   }
//   startRoutine(timerCount());
//
// A routine belongs to the behaviour that started it and dies with it: when its object is
// destroyed or deactivated, or when it is stopped, its frame is destroyed at the suspension
// point (locals are destructed, the rest of the body never runs). Its first segment runs at
// once inside startRoutine; later segments run after the frame's updates.
//
// Inside a routine: co_await seconds(s) resumes on the first frame whose time is at least s
// later; co_await nextFrame() resumes next frame; co_await until(pred) resumes on the first
// frame where pred() is true; co_await op works for any object with `bool done() const`
// (a web request, say) and resumes once it is done.
//
// g++ 12 can destroy the captures of a lambda written inside a co_await expression twice; keep
// owning captures (shared_ptr and the like) out of predicates passed to until(), or loop on
// nextFrame() instead.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

struct RoutineWait {
  enum class Kind : std::uint8_t { None, Frame, Seconds, Predicate };
  Kind kind = Kind::None;
  double seconds = 0;   // for Seconds: the delay; the engine turns it into a due time
  std::function<bool()> predicate;
};

template <class T>
concept Completable = requires(const T& t) {
  { t.done() } -> std::convertible_to<bool>;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    WaitAwaiter await_transform(WaitAwaiter a) { return a; }
    template <Completable T>
    WaitAwaiter await_transform(T& op) {
      return WaitAwaiter{{RoutineWait::Kind::Predicate, 0, [&op] { return static_cast<bool>(op.done()); }}};
    }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  // Hands the coroutine frame to the scheduler.
  Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

inline Routine::WaitAwaiter seconds(double s) { return {{RoutineWait::Kind::Seconds, s, {}}}; }
inline Routine::WaitAwaiter nextFrame() { return {{RoutineWait::Kind::Frame, 0, {}}}; }
inline Routine::WaitAwaiter until(std::function<bool()> pred) {
  return {{RoutineWait::Kind::Predicate, 0, std::move(pred)}};
}

// Names one started routine; 0 is no routine.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
