#pragma once
// Physics queries and settings for game code, and the registration of the
// physics components with the content registry.
#include <limits>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"

namespace mf {

class Transform;

enum class QueryTriggerInteraction {
  Ignore,  // rays pass through triggers (default: they are logic volumes, not surfaces)
  Collide
};

struct RaycastHit {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 1, 0};
  float distance = 0;
  Ref<Collider> collider;
  Transform* transform() const;
};

class Physics {
 public:
  // Casts a ray against every enabled collider of the current engine and returns
  // the nearest hit. A ray that starts on a surface and goes in hits it at
  // distance 0; one that starts inside a volume does not hit it.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
  static bool Raycast(const Vector3& origin, const Vector3& direction,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

  static Vector3 gravity();
  static void gravity(const Vector3& g);
};

// Registers Collider, BoxCollider, SphereCollider, CapsuleCollider, Rigidbody
// and CharacterJoint with their authored fields. Safe to call more than once.
void RegisterPhysicsTypes();

}  // namespace mf
