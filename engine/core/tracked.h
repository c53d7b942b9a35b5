#pragma once
// Values whose changes the renderer must see. Assigning a different value bumps the process-wide
// render epoch; a frame in which the epoch did not move is drawn from the last frame's picture, so
// a still screen costs one copy however many widgets it holds.
//
// Vectors are assigned whole (pos = {x, y, 0}); their components are read-only views, so a change
// cannot bypass the epoch. Debug builds still redraw now and then and log any change that did.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

inline std::uint64_t& renderEpochCounter() {
  static std::uint64_t epoch = 1;
  return epoch;
}
inline std::uint64_t renderEpoch() { return renderEpochCounter(); }
inline void bumpRenderEpoch() { ++renderEpochCounter(); }

// Changes whose subject is known: a widget that changed, or an object that was made, moved to a
// new parent, shown, hidden or given a component. A renderer that finds one entry here for every
// step of the epoch since its last frame knows exactly what changed and need not walk the scene;
// a transform names its object too (Tracked::setSubject); any other change (a camera, a panel)
// steps the epoch without an entry and so asks for a full walk. The log is bounded: past its limit it is emptied, which also means a full walk.
struct RenderChange {
  enum class Kind : std::uint8_t { Widget, Object };
  std::uint64_t epoch;
  std::uint64_t id;  // the widget's component id, or the object's id
  Kind kind;
};
inline std::vector<RenderChange>& renderChanges() {
  static std::vector<RenderChange> log;
  return log;
}
inline void bumpRenderEpochFor(RenderChange::Kind kind, std::uint64_t id) {
  auto& log = renderChanges();
  if (log.size() >= 4096) log.clear();
  log.push_back({++renderEpochCounter(), id, kind});
}

// Steps the epoch for a change of the object whose id `subject` points to (by name), or of
// something unnamed (null).
inline void bumpRenderEpochOf(const std::uint64_t* subject) {
  if (subject) bumpRenderEpochFor(RenderChange::Kind::Object, *subject);
  else bumpRenderEpoch();
}

template <class T>
class Tracked {
 public:
  constexpr Tracked() = default;
  constexpr Tracked(T v) : v_(v) {}  // NOLINT: implicit on purpose
  Tracked(const Tracked&) = default;
  Tracked& operator=(const Tracked& o) { return *this = o.v_; }
  Tracked& operator=(const T& v) {
    if (!(v_ == v)) {
      v_ = v;
      bumpRenderEpochOf(subject_);
    }
    return *this;
  }
  // Changes are logged as changes of the object with this id (a transform's fields).
  void setSubject(const std::uint64_t* objectId) { subject_ = objectId; }
  Tracked& operator+=(const T& d) { return *this = v_ + d; }
  Tracked& operator-=(const T& d) { return *this = v_ - d; }
  Tracked& operator*=(const T& d) { return *this = v_ * d; }
  operator const T&() const { return v_; }  // NOLINT: implicit on purpose
  const T& get() const { return v_; }

 private:
  T v_{};
  const std::uint64_t* subject_ = nullptr;
};

// A Vec3 whose assignments are tracked. Its components read as usual (pos.x) but cannot be
// written one by one, so no change can slip past the renderer.
class TrackedVec3 {
 public:
  TrackedVec3() = default;
  TrackedVec3(const Vec3& v) : v_(v) {}                // NOLINT: implicit on purpose
  TrackedVec3(const TrackedVec3& o) : v_(o.v_) {}      // the views below bind to this copy's value
  TrackedVec3& operator=(const TrackedVec3& o) { return *this = o.v_; }
  TrackedVec3& operator=(const Vec3& v) {
    if (!(v_ == v)) {
      v_ = v;
      bumpRenderEpochOf(subject_);
    }
    return *this;
  }
  void setSubject(const std::uint64_t* objectId) { subject_ = objectId; }
  operator const Vec3&() const { return v_; }  // NOLINT: implicit on purpose
  const Vec3& get() const { return v_; }
  Vec2 xy() const { return v_.xy(); }
  Vec3 operator+(const Vec3& o) const { return v_ + o; }
  Vec3 operator-(const Vec3& o) const { return v_ - o; }
  Vec3 operator*(float f) const { return v_ * f; }
  bool operator==(const Vec3& o) const { return v_ == o; }

 private:
  Vec3 v_;
  const std::uint64_t* subject_ = nullptr;

 public:
  const float& x = v_.x;
  const float& y = v_.y;
  const float& z = v_.z;
};

// The same for a Vec2.
class TrackedVec2 {
 public:
  TrackedVec2() = default;
  TrackedVec2(const Vec2& v) : v_(v) {}            // NOLINT: implicit on purpose
  TrackedVec2(const TrackedVec2& o) : v_(o.v_) {}  // the views below bind to this copy's value
  TrackedVec2& operator=(const TrackedVec2& o) { return *this = o.v_; }
  TrackedVec2& operator=(const Vec2& v) {
    if (!(v_ == v)) {
      v_ = v;
      bumpRenderEpochOf(subject_);
    }
    return *this;
  }
  void setSubject(const std::uint64_t* objectId) { subject_ = objectId; }
  operator const Vec2&() const { return v_; }  // NOLINT: implicit on purpose
  const Vec2& get() const { return v_; }

 private:
  Vec2 v_;
  const std::uint64_t* subject_ = nullptr;

 public:
  const float& x = v_.x;
  const float& y = v_.y;
};

}  // namespace engine
