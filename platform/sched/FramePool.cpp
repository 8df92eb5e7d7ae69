// Free lists of coroutine frames, one per size class and thread. Frames are
// small (a few hundred bytes) and short-lived. A class grows by a chunk of
// frames at a time and keeps its chunks for the thread's life, so frames
// cost nothing once a class holds as many as were ever alive at once.
// (A thread that ends leaves its chunks behind: coroutines run on the game
// thread, which lives as long as the process.)
#include <algorithm>
#include <cstddef>
#include <new>

#include "platform/sched/Coroutine.h"

namespace mf::detail {

namespace {

constexpr std::size_t kGrain = 64;         // bytes: the step between size classes
constexpr std::size_t kClasses = 32;       // frames up to 2 KiB come from chunks; larger ones from the heap
constexpr std::size_t kChunkBytes = 4096;  // a chunk's frames, at least kMinPerChunk of them
constexpr std::size_t kMinPerChunk = 4;
constexpr std::size_t kSeededClasses = 8;  // frames up to 512 bytes: nearly all of them

struct FreeFrameBlock {
  FreeFrameBlock* next;
};

// Trivially destructible on purpose: frames may still be freed while the
// thread's other objects are torn down.
struct FramePool {
  FreeFrameBlock* heads[kClasses];
  bool seeded;
};
thread_local FramePool t_pool{};

// The class of a frame of `size` bytes; kClasses or more: not pooled.
std::size_t ClassOf(std::size_t size) { return size == 0 ? kClasses : (size - 1) / kGrain; }
std::size_t BytesOf(std::size_t sizeClass) { return (sizeClass + 1) * kGrain; }

// Carves one allocation into free frames of the class (its blocks stay
// 16-byte aligned: the class sizes are multiples of 64).
void Grow(std::size_t sizeClass) {
  const std::size_t bytes = BytesOf(sizeClass);
  const std::size_t count = std::max(kMinPerChunk, kChunkBytes / bytes);
  const std::size_t chunkBytes = bytes * count;
  auto* chunk = static_cast<std::byte*>(::operator new(chunkBytes));
  for (std::size_t i = count; i-- > 0;) {
    auto* block = reinterpret_cast<FreeFrameBlock*>(chunk + i * bytes);
    block->next = t_pool.heads[sizeClass];
    t_pool.heads[sizeClass] = block;
  }
}

}  // namespace

void* AllocateFrame(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c >= kClasses) return ::operator new(size);
  if (!t_pool.seeded) {
    // A chunk of each common size at once: the first coroutine of a kind
    // (the first pick-up of a level) then costs nothing either.
    t_pool.seeded = true;
    for (std::size_t common = 0; common < kSeededClasses; ++common) Grow(common);
  }
  if (!t_pool.heads[c]) Grow(c);
  FreeFrameBlock* block = t_pool.heads[c];
  t_pool.heads[c] = block->next;
  return block;
}

void FreeFrame(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  const std::size_t c = ClassOf(size);
  if (c >= kClasses) {
    ::operator delete(frame);
    return;
  }
  auto* block = static_cast<FreeFrameBlock*>(frame);
  block->next = t_pool.heads[c];
  t_pool.heads[c] = block;
}

}  // namespace mf::detail
