#pragma once
// Rotates its object back and forth on a sine. `amount` scales the swing: the
// level camera's shake is this with amount 1 (on) or 0 (off).
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class SineRotate : public mf::Behaviour {
 public:
  float amount = 0;
  float speed = 30;              // radians per second of the sine
  mf::Vector3 axis{0, 0, 1};     // local axis, degrees of swing at amount 1
  void Start() override;
  void Update() override;

 private:
  mf::Quaternion start_{1, 0, 0, 0};
};

void RegisterSineRotateTypes();
