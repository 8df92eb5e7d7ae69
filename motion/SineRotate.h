#pragma once
// Sine motion helpers. `SinClass` holds what every sine behaviour shares;
// `SineRotate` sways its object's local rotation. `amount` scales the swing:
// the level camera's shake is a SineRotate with amount 1 (on) or 0 (off).
#include "platform/core/Component.h"
#include "platform/core/Math.h"

// Base of the sine behaviours; never used on its own.
class SinClass : public mf::Behaviour {
 public:
  bool isStart = true;  // while false the object is left alone
  float amount = 0;     // overall strength; 0 holds the start value
};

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
