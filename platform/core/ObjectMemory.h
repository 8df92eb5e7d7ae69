#pragma once
// Memory for engine objects (game objects and components). Objects come and
// go all through play (zombies, drops), so each size class (16-byte steps up
// to kMaxBlock) keeps a last-in first-out list of freed blocks and refills it
// from the heap a chunk at a time: a destroyed object's memory serves the next
// object of its size, and play reaches a point where creating and destroying
// objects takes nothing from the heap. Chunks are never given back (live
// objects have a ceiling in play). Larger objects, and builds with
// AddressSanitizer (which must see every use after free), go to the heap.
// The lists are per thread: a block freed on another thread joins that
// thread's list, which is harmless, as every block stays valid memory.
#include <cstddef>
#include <cstdint>

namespace mf {

class ObjectMemory {
 public:
  static constexpr size_t kGranule = 16;
  static constexpr size_t kMaxBlock = 4096;

  static void* Allocate(size_t bytes);
  static void Free(void* p, size_t bytes) noexcept;

  // Where a size class in use holds free blocks for fewer than half `percent`
  // of its live ones, takes chunks now for `percent`. Called as a level fills,
  // where loading allocates anyway: play that goes past the level's count of
  // objects (drops lying about, corpses, their physics) then takes nothing
  // from the heap in a frame, and later calls in play find room enough.
  static void KeepRoom(size_t percent);
  // Free blocks of the class that serves `bytes` (0 past kMaxBlock).
  static size_t FreeBlocks(size_t bytes);

  // Chunks taken from the heap by this thread so far (each one allocation).
  static uint64_t ChunkCount();
  // False where objects go straight to the heap (AddressSanitizer builds).
  static bool Pooled();
};

// An allocator on object memory, for shared things made and dropped all
// through play as objects are (std::allocate_shared of a corpse's material
// copies).
template <class T>
struct ObjectAllocator {
  using value_type = T;
  ObjectAllocator() = default;
  template <class U>
  ObjectAllocator(const ObjectAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(ObjectMemory::Allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { ObjectMemory::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const ObjectAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace mf
