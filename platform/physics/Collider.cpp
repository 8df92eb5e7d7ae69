#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace mf {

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
