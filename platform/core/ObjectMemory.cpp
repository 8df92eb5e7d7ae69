#include "platform/core/ObjectMemory.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define MF_OBJECT_MEMORY_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MF_OBJECT_MEMORY_HEAP 1
#endif
#endif

namespace mf {
namespace {

constexpr size_t kClasses = ObjectMemory::kMaxBlock / ObjectMemory::kGranule;
constexpr size_t kChunkBytes = 16 * 1024;
constexpr size_t kMinBlocksPerChunk = 8;

struct FreeBlock {
  FreeBlock* next;
};

// Plain arrays, no destructor: objects destroyed during static destruction
// still find their lists.
thread_local FreeBlock* tFree[kClasses];
thread_local uint64_t tChunks = 0;
// Blocks handed out and blocks on the free list, by class.
thread_local size_t tLive[kClasses];
thread_local size_t tFreeCount[kClasses];

size_t ClassOf(size_t bytes) { return (bytes + ObjectMemory::kGranule - 1) / ObjectMemory::kGranule - 1; }

// A chunk's blocks, threaded in address order (a fresh chunk hands out
// ascending blocks) in front of `rest`.
FreeBlock* Refill(size_t cls, FreeBlock* rest) {
  const size_t block = (cls + 1) * ObjectMemory::kGranule;
  size_t count = kChunkBytes / block;
  if (count < kMinBlocksPerChunk) count = kMinBlocksPerChunk;
  auto* chunk = static_cast<unsigned char*>(::operator new(block * count));
  ++tChunks;
  tFreeCount[cls] += count;
  FreeBlock* head = rest;
  for (size_t i = count; i-- > 0;) {
    auto* b = reinterpret_cast<FreeBlock*>(chunk + i * block);
    b->next = head;
    head = b;
  }
  return head;
}

}  // namespace

#ifdef MF_OBJECT_MEMORY_HEAP
void* ObjectMemory::Allocate(size_t bytes) { return ::operator new(bytes); }
void ObjectMemory::Free(void* p, size_t) noexcept { ::operator delete(p); }
bool ObjectMemory::Pooled() { return false; }
void ObjectMemory::KeepRoom(size_t) {}
size_t ObjectMemory::FreeBlocks(size_t) { return 0; }
#else
void* ObjectMemory::Allocate(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > kMaxBlock) return ::operator new(bytes);
  const size_t cls = ClassOf(bytes);
  FreeBlock* b = tFree[cls];
  if (!b) b = Refill(cls, nullptr);
  tFree[cls] = b->next;
  --tFreeCount[cls];
  ++tLive[cls];
  return b;
}

void ObjectMemory::Free(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (bytes > kMaxBlock) {
    ::operator delete(p);
    return;
  }
  const size_t cls = ClassOf(bytes);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = tFree[cls];
  tFree[cls] = b;
  ++tFreeCount[cls];
  if (tLive[cls] > 0) --tLive[cls];  // a block of another thread's list is counted there
}

void ObjectMemory::KeepRoom(size_t percent) {
  for (size_t cls = 0; cls < kClasses; ++cls) {
    if (tLive[cls] == 0 || tFreeCount[cls] * 200 >= tLive[cls] * percent) continue;
    const size_t want = (tLive[cls] * percent + 99) / 100;
    while (tFreeCount[cls] < want) tFree[cls] = Refill(cls, tFree[cls]);
  }
}

size_t ObjectMemory::FreeBlocks(size_t bytes) {
  if (bytes == 0) bytes = 1;
  return bytes > kMaxBlock ? 0 : tFreeCount[ClassOf(bytes)];
}
bool ObjectMemory::Pooled() { return true; }
#endif

uint64_t ObjectMemory::ChunkCount() { return tChunks; }

}  // namespace mf
