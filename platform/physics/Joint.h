#pragma once
// A ragdoll joint: ties this object's Rigidbody to `connectedBody` at `anchor`
// with a twist limit about `axis` and two swing limits. The joint acts only
// while both bodies are simulated (enabled and not kinematic), so a ragdoll
// held kinematic by its animation is free of constraints until it is released.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {

class Rigidbody;
namespace physics_detail {
struct JointRec;
}

class CharacterJoint final : public Behaviour {
 public:
  Ref<Rigidbody> connectedBody;
  Vector3 anchor{0, 0, 0};       // pivot in this object's local space
  Vector3 axis{1, 0, 0};         // twist axis, local
  Vector3 swingAxis{0, 1, 0};    // first swing axis, local
  float twistLimit = 20.f;       // degrees either way about `axis`
  float swing1Limit = 30.f;      // degrees about `swingAxis`
  float swing2Limit = 30.f;      // degrees about axis × swingAxis
  bool enableCollision = false;  // whether the two bodies collide with each other

  void OnEnable() override;
  void OnDisable() override;
  bool IsActive() const;  // both bodies simulated and the constraint in the world

 private:
  friend class PhysicsWorld;
  physics_detail::JointRec* rec_ = nullptr;
};

}  // namespace mf
