#pragma once
// `SineRotate` sways its object's local rotation. `amount` scales the swing:
// the level camera's shake is a SineRotate with amount 1 (on) or 0 (off).
#include "motion/SinClass.h"
#include "platform/core/Math.h"

// Every frame, per axis i: local Euler angle i (degrees) =
//   startRot_i + rotAxis_i * s_i,  s_i = amount * sin((T + startTimeAdder_i) * rotSpeed_i)
// with T the game time in seconds (radians in the sine); |s_i| when isABS.
class SineRotate : public SinClass {
 public:
  mf::Vector3 startRot{0, 0, 0};
  mf::Vector3 rotAxis{0, 0, 0};
  mf::Vector3 rotSpeed{0, 0, 0};
  mf::Vector3 startTimeAdder{0, 0, 0};
  bool isABS = false;

  void Update() override;
};

void RegisterSineRotateTypes();
