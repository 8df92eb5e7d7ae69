#include "platform/physics/Rigidbody.h"

#include "platform/core/Engine.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"

namespace mf {

namespace {
PhysicsWorld* WorldOf(const Component& c) {
  return c.gameObject() ? c.gameObject()->engine().FindSystem<PhysicsWorld>() : nullptr;
}
}  // namespace

void Rigidbody::OnEnable() { gameObject()->engine().GetSystem<PhysicsWorld>().Add(*this); }
void Rigidbody::OnDisable() {
  if (auto* w = WorldOf(*this)) w->Remove(*this);
}

void Rigidbody::isKinematic(bool k) {
  if (k == isKinematic_) return;
  isKinematic_ = k;
  if (auto* w = WorldOf(*this)) w->KinematicChanged(*this);
}

Vector3 Rigidbody::velocity() const {
  auto* w = WorldOf(*this);
  return w ? w->Velocity(*this, false) : Vector3(0);
}
void Rigidbody::velocity(const Vector3& v) {
  if (auto* w = WorldOf(*this)) w->SetVelocity(*this, v, false);
}
Vector3 Rigidbody::angularVelocity() const {
  auto* w = WorldOf(*this);
  return w ? w->Velocity(*this, true) : Vector3(0);
}
void Rigidbody::angularVelocity(const Vector3& v) {
  if (auto* w = WorldOf(*this)) w->SetVelocity(*this, v, true);
}
void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
  if (auto* w = WorldOf(*this)) w->AddForce(*this, f, mode);
}
bool Rigidbody::IsSleeping() const {
  auto* w = WorldOf(*this);
  return w && w->IsSleeping(*this);
}
void Rigidbody::WakeUp() {
  if (auto* w = WorldOf(*this)) w->WakeUp(*this);
}

void CharacterJoint::OnEnable() { gameObject()->engine().GetSystem<PhysicsWorld>().Add(*this); }
void CharacterJoint::OnDisable() {
  if (auto* w = WorldOf(*this)) w->Remove(*this);
}
bool CharacterJoint::IsActive() const {
  auto* w = WorldOf(*this);
  return w && w->IsActive(*this);
}

}  // namespace mf
