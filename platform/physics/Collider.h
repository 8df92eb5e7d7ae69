#pragma once
// Colliders: box, sphere and capsule volumes on a game object. A collider is
// solid or a trigger; triggers report overlaps (Enter, Stay, Exit) to the
// behaviours of both objects. Solid colliders on an object with a non-kinematic
// Rigidbody form that body's shape; every other collider follows its transform
// at each fixed step.
//
// Authored fields (center, size, isTrigger, ...) may also be changed at run
// time; the change takes effect at the next fixed step, or for ray casts at the
// first ray of the next frame. The sphere radius is a property and takes
// effect at once.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace mf {

class Rigidbody;
namespace physics_detail {
struct ColliderRec;
}

class Collider : public Behaviour {
 public:
  Vector3 center{0, 0, 0};  // local offset of the volume from the object's pivot, metres
  bool isTrigger = false;

  void OnEnable() override;
  void OnDisable() override;

  // The Rigidbody on this object, if any.
  Rigidbody* attachedRigidbody() const;

  enum class Kind { Box, Sphere, Capsule };
  virtual Kind kind() const = 0;

 private:
  friend class PhysicsWorld;
  physics_detail::ColliderRec* rec_ = nullptr;  // set while registered with the world
  uint64_t serial_ = 0;                          // order of first registration
};

class BoxCollider final : public Collider {
 public:
  Vector3 size{1, 1, 1};  // full side lengths in local units
  Kind kind() const override { return Kind::Box; }
};

class SphereCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  // Takes effect at once (the reach sphere follows the gun in hand).
  void radius(float r);
  Kind kind() const override { return Kind::Sphere; }

 private:
  friend void RegisterPhysicsTypes();
  friend class PhysicsWorld;
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.f;  // total length including both caps
  int direction = 1;   // axis of the capsule: 0 x, 1 y, 2 z
  Kind kind() const override { return Kind::Capsule; }
};

}  // namespace mf
