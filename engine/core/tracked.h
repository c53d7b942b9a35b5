#pragma once
// Values whose changes the renderer must see. Assigning a different value bumps the process-wide
// render epoch; a frame in which the epoch did not move is drawn from the last frame's picture, so
// a still screen costs one copy however many widgets it holds.
//
// Assign whole values (pos = {x, y, 0}; rotation -= 5): writing a single component of a vector
// (pos.x = 3) is not seen. Debug builds check for such unseen changes and log them.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

inline std::uint64_t& renderEpochCounter() {
  static std::uint64_t epoch = 1;
  return epoch;
}
inline std::uint64_t renderEpoch() { return renderEpochCounter(); }
inline void bumpRenderEpoch() { ++renderEpochCounter(); }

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
      bumpRenderEpoch();
    }
    return *this;
  }
  Tracked& operator+=(const T& d) { return *this = v_ + d; }
  Tracked& operator-=(const T& d) { return *this = v_ - d; }
  Tracked& operator*=(const T& d) { return *this = v_ * d; }
  operator const T&() const { return v_; }  // NOLINT: implicit on purpose
  const T& get() const { return v_; }

 private:
  T v_{};
};

// A Vec3 whose whole-value assignments are tracked; its components read as usual.
class TrackedVec3 : public Vec3 {
 public:
  constexpr TrackedVec3() = default;
  constexpr TrackedVec3(const Vec3& v) : Vec3(v) {}  // NOLINT: implicit on purpose
  TrackedVec3(const TrackedVec3&) = default;
  TrackedVec3& operator=(const TrackedVec3& o) { return *this = static_cast<const Vec3&>(o); }
  TrackedVec3& operator=(const Vec3& v) {
    if (!(static_cast<const Vec3&>(*this) == v)) {
      Vec3::operator=(v);
      bumpRenderEpoch();
    }
    return *this;
  }
  const Vec3& get() const { return *this; }
};

// The same for a Vec2.
class TrackedVec2 : public Vec2 {
 public:
  constexpr TrackedVec2() = default;
  constexpr TrackedVec2(const Vec2& v) : Vec2(v) {}  // NOLINT: implicit on purpose
  TrackedVec2(const TrackedVec2&) = default;
  TrackedVec2& operator=(const TrackedVec2& o) { return *this = static_cast<const Vec2&>(o); }
  TrackedVec2& operator=(const Vec2& v) {
    if (!(static_cast<const Vec2&>(*this) == v)) {
      Vec2::operator=(v);
      bumpRenderEpoch();
    }
    return *this;
  }
  const Vec2& get() const { return *this; }
};

}  // namespace engine
