#pragma once
// The physics system of an engine, on Bullet. At each fixed step it moves the
// colliders whose transforms changed, steps the world once by fixedDeltaTime,
// writes the simulated bodies back to their transforms (parents first) and
// hands out trigger events.
//
// Trigger events, in this order after each step:
//   1. Exit for pairs ended since the last step by a disable or deactivation;
//   2. Enter for pairs that began in this step (ordered by collider sequence);
//   3. Stay for every current pair, including the new ones (creation order);
//   4. Exit for pairs whose volumes stopped overlapping.
// Each event goes to the enabled behaviours of the first collider's object,
// then of the second's; Stay only to those whose type overrides OnTriggerStay.
// A pair ended by a disable, deactivation or destroy is reported only to the
// side that is still there; ended by a callback, at the next step. When a
// collider is destroyed, its pending Exits are handed out before it is
// deleted, so the receiver still gets a live collider (during a frame only: a
// teardown tells nobody). A step asked for from a callback is refused.
#include <memory>

#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"

namespace mf {

class PhysicsWorld final : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  int Priority() const override { return SystemOrder::Physics; }
  void FixedStep() override;
  void OnComponentDestroyed(Component& c) override;

  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
               QueryTriggerInteraction triggers);
  Vector3 gravity() const;
  void gravity(const Vector3& g);
  // Moves every collider whose transform changed and picks up authored values
  // (also done before each step, and as needed before a ray cast).
  void SyncTransforms();

  size_t PairCount() const;       // current trigger pairs
  size_t ColliderCount() const;   // registered colliders
  uint64_t StepCount() const;

  // --- called by the components ------------------------------------------------
  void Add(Collider& c);
  void Remove(Collider& c);
  void ShapeChanged(Collider& c);
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);
  void KinematicChanged(Rigidbody& rb);
  Vector3 Velocity(const Rigidbody& rb, bool angular) const;
  void SetVelocity(Rigidbody& rb, const Vector3& v, bool angular);
  void AddForce(Rigidbody& rb, const Vector3& f, ForceMode mode);
  bool IsSleeping(const Rigidbody& rb) const;
  void WakeUp(Rigidbody& rb);
  void Add(CharacterJoint& j);
  void Remove(CharacterJoint& j);
  bool IsActive(const CharacterJoint& j) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mf
