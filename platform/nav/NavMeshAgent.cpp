#include "platform/nav/NavMeshAgent.h"

#include "platform/core/GameObject.h"
#include "platform/nav/NavWorld.h"

namespace mf {

void NavMeshAgent::OnEnable() { gameObject()->engine().GetSystem<NavWorld>().Add(*this); }

void NavMeshAgent::OnDisable() {
  if (auto* w = NavWorld::Of(*this)) w->Remove(*this);
}

void NavMeshAgent::speed(float v) {
  speed_ = v;
  if (auto* w = NavWorld::Of(*this)) w->ParamsChanged(*this);
}

void NavMeshAgent::acceleration(float v) {
  acceleration_ = v;
  if (auto* w = NavWorld::Of(*this)) w->ParamsChanged(*this);
}

void NavMeshAgent::radius(float v) {
  radius_ = v;
  if (auto* w = NavWorld::Of(*this)) w->ParamsChanged(*this);
}

bool NavMeshAgent::SetDestination(const Vector3& d) {
  if (!isActiveAndEnabled()) return false;
  auto* w = NavWorld::Of(*this);
  return w && w->SetDestination(*this, d);
}

void NavMeshAgent::ResetPath() {
  if (auto* w = NavWorld::Of(*this)) w->ResetPath(*this);
}

bool NavMeshAgent::hasPath() const {
  auto* w = NavWorld::Of(*this);
  return w && w->HasPath(*this);
}

Vector3 NavMeshAgent::velocity() const {
  auto* w = NavWorld::Of(*this);
  return w ? w->Velocity(*this, false) : Vector3(0);
}

void NavMeshAgent::velocity(const Vector3& v) {
  if (auto* w = NavWorld::Of(*this)) w->SetVelocity(*this, v);
}

Vector3 NavMeshAgent::desiredVelocity() const {
  auto* w = NavWorld::Of(*this);
  return w ? w->Velocity(*this, true) : Vector3(0);
}

float NavMeshAgent::remainingDistance() const {
  auto* w = NavWorld::Of(*this);
  return w ? w->RemainingDistance(*this) : 0.f;
}

bool NavMeshAgent::isOnNavMesh() const {
  auto* w = NavWorld::Of(*this);
  return w && w->IsOnNavMesh(*this);
}

bool NavMeshAgent::Warp(const Vector3& p) {
  if (!isActiveAndEnabled()) return false;
  auto* w = NavWorld::Of(*this);
  return w && w->Warp(*this, p);
}

}  // namespace mf
