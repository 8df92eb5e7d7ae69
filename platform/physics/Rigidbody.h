#pragma once
// A rigid body: makes the solid colliders of its object move under gravity,
// impulses and joints, and writes the simulated pose back to the transform
// after every fixed step. A kinematic body is not simulated: its colliders
// follow the transform like colliders without a body.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace mf {

namespace physics_detail {
struct BodyRec;
}

enum class ForceMode {
  Force,          // newtons, applied over the next fixed step
  Acceleration,   // metres / s², applied over the next fixed step, mass ignored
  Impulse,        // newton-seconds, at once
  VelocityChange  // metres / s, at once, mass ignored
};

class Rigidbody final : public Behaviour {
 public:
  float mass = 1.f;            // kilograms, > 0
  bool useGravity = true;
  float drag = 0.f;            // linear damping, 0..1 per second
  float angularDrag = 0.05f;   // angular damping, 0..1 per second

  bool isKinematic() const { return isKinematic_; }
  void isKinematic(bool k);

  // World-space velocity in metres / s; zero while kinematic or disabled.
  Vector3 velocity() const;
  void velocity(const Vector3& v);
  Vector3 angularVelocity() const;  // radians / s
  void angularVelocity(const Vector3& w);

  // Ignored while kinematic or disabled.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  bool IsSleeping() const;
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend void RegisterPhysicsTypes();
  bool isKinematic_ = false;
  physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace mf
