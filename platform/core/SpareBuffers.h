#pragma once
// Buffers of destroyed objects' lists (components, children), kept by
// capacity: an object built from a template takes a buffer of the size its
// node needs, so spawning what was destroyed before takes nothing from the
// heap. Buffers larger than kMaxCapacity are let go.
//
// SpareBuffersKeepRoom(percent), called as a level fills, makes every set of
// this thread keep buffers for `percent` more of the small ones in use (when
// fewer than half that are left): play that goes past the level's count of
// objects (the drops lying about grow to their cap) then takes its lists from
// here, not from the heap. A set is made and destroyed on one thread.
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <vector>

namespace mf {

class SpareBuffersBase {
 public:
  SpareBuffersBase(const SpareBuffersBase&) = delete;
  SpareBuffersBase& operator=(const SpareBuffersBase&) = delete;
  virtual void KeepRoom(size_t percent) = 0;
  static void KeepRoomAll(size_t percent) {
    for (SpareBuffersBase* s = Head(); s; s = s->next_) s->KeepRoom(percent);
  }

 protected:
  SpareBuffersBase() : next_(Head()) { Head() = this; }
  ~SpareBuffersBase() {
    for (SpareBuffersBase** p = &Head(); *p; p = &(*p)->next_)
      if (*p == this) {
        *p = next_;
        break;
      }
  }

 private:
  static SpareBuffersBase*& Head() {
    thread_local SpareBuffersBase* head = nullptr;
    return head;
  }
  SpareBuffersBase* next_;
};

inline void SpareBuffersKeepRoom(size_t percent) { SpareBuffersBase::KeepRoomAll(percent); }

template <class T>
class SpareBuffers final : public SpareBuffersBase {
 public:
  static constexpr size_t kMaxCapacity = 32;
  static constexpr size_t kInitialKept = 16;
  // The small capacities are the usual ones (a drop's or a shot's objects).
  static constexpr size_t kSmallCapacity = 8;

  // Room for the small capacities up front: the first deletions of play then
  // keep their buffers without allocating. KeepRoom tops up the capacities up
  // to `roomUpTo` (sets whose buffers are all of one usual, larger size, as an
  // animator's tables, raise it).
  explicit SpareBuffers(size_t roomUpTo = kSmallCapacity) : roomUpTo_(std::min(roomUpTo, kMaxCapacity)) {
    for (size_t c = 1; c <= kSmallCapacity; ++c) kept_[c].reserve(kInitialKept);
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
    if (room.capacity() <= kMaxCapacity) ++out_[room.capacity()];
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
    if (out_[c] > 0) --out_[c];
    auto& kept = kept_[c];
    if (kept.capacity() == 0) kept.reserve(kInitialKept);  // grows rarely, by doubling
    kept.emplace_back().swap(v);
  }
  size_t Kept(size_t capacity) const { return capacity <= kMaxCapacity ? kept_[capacity].size() : 0; }

  // When the kept buffers of a small capacity (up to roomUpTo) are fewer than
  // half `percent` of those of it handed out and not given back, makes them
  // `percent`.
  void KeepRoom(size_t percent) override {
    for (size_t c = 1; c <= roomUpTo_; ++c) {
      auto& kept = kept_[c];
      if (kept.size() * 200 >= out_[c] * percent) continue;
      const size_t want = (out_[c] * percent + 99) / 100;
      if (kept.capacity() < 2 * want) kept.reserve(2 * want);
      while (kept.size() < want) kept.emplace_back().reserve(c);
    }
  }

 private:
  std::array<std::vector<std::vector<T>>, kMaxCapacity + 1> kept_;
  std::array<size_t, kMaxCapacity + 1> out_{};  // handed out by Take, by capacity
  size_t roomUpTo_;
};

// The thread's one set of buffers of T, kept across engines (as object memory
// is), with room kept for every capacity: the lists it serves (an animator's
// tables, an emitter's particles, a text's glyphs) each have a usual size of
// their own. Null once the thread's objects are being destroyed, when an
// object destroyed late lets its buffers go.
template <class T>
struct ThreadSpareHolder {
  SpareBuffers<T> set{SpareBuffers<T>::kMaxCapacity};
  ~ThreadSpareHolder() { gone = true; }
  static thread_local bool gone;  // trivial: readable until the thread ends
};
template <class T>
thread_local bool ThreadSpareHolder<T>::gone = false;

template <class T>
SpareBuffers<T>* ThreadSpareBuffers() {
  if (ThreadSpareHolder<T>::gone) return nullptr;
  thread_local ThreadSpareHolder<T> holder;
  return &holder.set;
}

// Room for n in v from the thread's kept buffers; v's buffer back to them.
template <class T>
void TakeSpare(std::vector<T>& v, size_t n) {
  if (SpareBuffers<T>* s = ThreadSpareBuffers<T>()) s->Take(v, n);
}
template <class T>
void GiveSpare(std::vector<T>& v) {
  if (SpareBuffers<T>* s = ThreadSpareBuffers<T>()) s->Give(v);
}

}  // namespace mf
