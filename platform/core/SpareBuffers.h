#pragma once
// Buffers of destroyed objects' lists (components, children), kept by
// capacity: an object built from a template takes a buffer of the size its
// node needs, so spawning what was destroyed before takes nothing from the
// heap. Buffers larger than kMaxCapacity are let go.
#include <array>
#include <cstddef>
#include <iterator>
#include <vector>

namespace mf {

template <class T>
class SpareBuffers {
 public:
  static constexpr size_t kMaxCapacity = 32;
  static constexpr size_t kInitialKept = 16;

  // Room for the small capacities, the usual ones, up front: the first
  // deletions of play then keep their buffers without allocating.
  SpareBuffers() {
    for (size_t c = 1; c <= 8; ++c) kept_[c].reserve(kInitialKept);
  }

  // Gives `v` room for n elements, its elements moved along.
  void Take(std::vector<T>& v, size_t n) {
    if (v.capacity() >= n) return;
    std::vector<T> room;
    for (size_t c = n; c <= kMaxCapacity && room.capacity() == 0; ++c)
      if (!kept_[c].empty()) {
        room.swap(kept_[c].back());
        kept_[c].pop_back();
      }
    if (room.capacity() == 0) room.reserve(n);
    room.insert(room.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(room);
    Give(room);
  }
  // Keeps v's buffer (v is left empty, without one).
  void Give(std::vector<T>& v) {
    const size_t c = v.capacity();
    if (c == 0 || c > kMaxCapacity) {
      std::vector<T>().swap(v);
      return;
    }
    v.clear();
    auto& kept = kept_[c];
    if (kept.capacity() == 0) kept.reserve(kInitialKept);  // grows rarely, by doubling
    kept.emplace_back().swap(v);
  }
  size_t Kept(size_t capacity) const { return capacity <= kMaxCapacity ? kept_[capacity].size() : 0; }

 private:
  std::array<std::vector<std::vector<T>>, kMaxCapacity + 1> kept_;
};

}  // namespace mf
