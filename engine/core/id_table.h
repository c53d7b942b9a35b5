#pragma once
// Pointers by id, for ids handed out in rising order (objects, components): pages of 1,024 slots,
// made when an id in their range is first stored and dropped when their last one goes. A lookup is
// two array reads instead of a hash and a list walk, which matters for the tens of thousands of
// handles a large board resolves per frame it is built.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

template <class T>
class IdTable {
 public:
  T* find(std::uint64_t id) const {
    const std::uint64_t p = id >> kShift;
    if (p >= pages_.size() || !pages_[p]) return nullptr;
    return pages_[p]->slots[id & kMask];
  }
  void insert(std::uint64_t id, T* value) {
    const std::uint64_t p = id >> kShift;
    if (p >= pages_.size()) pages_.resize(p + 1);
    if (!pages_[p]) pages_[p] = std::make_unique<Page>();
    T*& slot = pages_[p]->slots[id & kMask];
    if (!slot) ++pages_[p]->used;
    slot = value;
  }
  void erase(std::uint64_t id) {
    const std::uint64_t p = id >> kShift;
    if (p >= pages_.size() || !pages_[p]) return;
    T*& slot = pages_[p]->slots[id & kMask];
    if (!slot) return;
    slot = nullptr;
    if (--pages_[p]->used == 0) pages_[p].reset();
  }

 private:
  static constexpr int kShift = 10;
  static constexpr std::uint64_t kMask = (std::uint64_t{1} << kShift) - 1;
  struct Page {
    std::array<T*, std::size_t{1} << kShift> slots{};
    std::size_t used = 0;
  };
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace engine
