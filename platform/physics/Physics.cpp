#include "platform/physics/Physics.h"

#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsWorld.h"

namespace mf {

Transform* RaycastHit::transform() const {
  Collider* c = collider.Get();
  return c ? c->transform() : nullptr;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      QueryTriggerInteraction triggers) {
  return Engine::Get().GetSystem<PhysicsWorld>().Raycast(origin, direction, hit, maxDistance, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, triggers);
}

Vector3 Physics::gravity() { return Engine::Get().GetSystem<PhysicsWorld>().gravity(); }
void Physics::gravity(const Vector3& g) { Engine::Get().GetSystem<PhysicsWorld>().gravity(g); }

void RegisterPhysicsTypes() {
  auto& r = TypeRegistry::Instance();
  r.Component<Collider>("Collider").Field("center", &Collider::center).Field("isTrigger", &Collider::isTrigger);
  r.Component<BoxCollider>("BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
  r.Component<SphereCollider>("SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius_);
  r.Component<CapsuleCollider>("CapsuleCollider")
      .Base<Collider>()
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
  r.Component<Rigidbody>("Rigidbody")
      .Field("mass", &Rigidbody::mass)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("isKinematic", &Rigidbody::isKinematic_);
  r.Component<CharacterJoint>("CharacterJoint")
      .Field("connectedBody", &CharacterJoint::connectedBody)
      .Field("anchor", &CharacterJoint::anchor)
      .Field("axis", &CharacterJoint::axis)
      .Field("swingAxis", &CharacterJoint::swingAxis)
      .Field("twistLimit", &CharacterJoint::twistLimit)
      .Field("swing1Limit", &CharacterJoint::swing1Limit)
      .Field("swing2Limit", &CharacterJoint::swing2Limit)
      .Field("enableCollision", &CharacterJoint::enableCollision);
}

}  // namespace mf
