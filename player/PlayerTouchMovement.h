#pragma once
// Turns one finger into the character's walking: a floating joystick appears
// where the finger first touches, the knob's offset (full travel = 1) moves the
// root over the ground, and the body turns toward the travel direction or, with
// a target, toward the target. Only an enabled (active) character listens.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class Animator;
class AimRig;
class Transform;
struct Finger;
}  // namespace mf

class FloatingJoystick;

class PlayerTouchMovement : public mf::Behaviour {
 public:
  mf::Vector2 JoystickSize{300, 300};  // pixels; (W / 4, W / 4) once enabled
  mf::Ref<FloatingJoystick> Joystick;
  mf::Ref<mf::Transform> player;  // the root that moves
  float speed = 10;               // metres / s
  float speedMultiplier = 1;
  float tmpSpeed = 10;            // metres / s, smoothed
  uint64_t movementFinger = 0;    // id of the steering finger (0: none)
  mf::Ref<mf::Animator> anim;
  float tiltX = 0;                // -1..1, smoothed sideways deflection
  mf::Ref<mf::Transform> body;
  mf::Ref<mf::Transform> tmpBody;
  mf::Ref<mf::Transform> target;
  mf::Ref<mf::Transform> torsoTarget;
  mf::Ref<mf::AimRig> torsoRig;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  void HandleFingerDown(const mf::Finger& finger);
  void HandleFingerMove(const mf::Finger& finger);
  void HandleLostFinger(const mf::Finger& finger);
  void ResetFinger();
  mf::Vector2 ClampStartPosition(const mf::Vector2& start) const;

  mf::Vector2 MovementAmount() const { return movementAmount; }

 private:
  void Unsubscribe();
  mf::Vector2 movementAmount{0, 0};
  int tokens_[3] = {0, 0, 0};
};

void RegisterPlayerTouchMovementTypes();
