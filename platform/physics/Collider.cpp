#include "platform/physics/Collider.h"

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace mf {

namespace {

// Fixed-size blocks carved from 64-block chunks; freed blocks are reused first.
class ColliderPool {
 public:
  static constexpr size_t kBlock = 128;  // the three colliders take 104-112 bytes
  void* Take(size_t size) {
    if (size > kBlock) return ::operator new(size);
    if (free_.empty()) {
      chunks_.push_back(std::make_unique<Chunk>());
      for (size_t i = kPerChunk; i-- > 0;) free_.push_back(chunks_.back()->blocks[i].bytes);
    }
    void* p = free_.back();
    free_.pop_back();
    return p;
  }
  void Give(void* p, size_t size) {
    if (size > kBlock) ::operator delete(p);
    else free_.push_back(p);
  }

 private:
  static constexpr size_t kPerChunk = 64;
  struct alignas(64) Block {
    unsigned char bytes[kBlock];
  };
  struct Chunk {
    Block blocks[kPerChunk];
  };
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<void*> free_;
};

ColliderPool& Pool() {
  static ColliderPool* pool = new ColliderPool();  // never freed: colliders may outlive statics
  return *pool;
}

}  // namespace

void* Collider::operator new(size_t size) { return Pool().Take(size); }
void Collider::operator delete(void* p, size_t size) { Pool().Give(p, size); }

void Collider::OnEnable() { gameObject()->engine().GetSystem<PhysicsWorld>().Add(*this); }

void Collider::OnDisable() {
  if (auto* w = gameObject()->engine().FindSystem<PhysicsWorld>()) w->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject()->GetComponent<Rigidbody>(); }

void SphereCollider::radius(float r) {
  if (!(r >= 0) || !std::isfinite(r)) {
    Log::ErrorF("SphereCollider on '", name(), "': radius ", r, " ignored (must be a finite value >= 0)");
    return;
  }
  if (r == radius_) return;
  radius_ = r;
  if (auto* w = gameObject() ? gameObject()->engine().FindSystem<PhysicsWorld>() : nullptr) w->ShapeChanged(*this);
}

}  // namespace mf
