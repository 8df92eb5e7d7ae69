#pragma once
// What every sine behaviour shares. Each axis i follows the wave
//   w_i = sin((T + startTimeAdder_i) * speed_i)
// with T the game time in seconds (radians in the sine).
#include "platform/core/Component.h"

// Base of the sine behaviours; never used on its own.
class SinClass : public mf::Behaviour {
 public:
  bool isStart = true;  // while false the object is left alone
  float amount = 0;     // overall strength; 0 holds the start value

 protected:
  // w_i of one axis, from the game time in double so that a long session keeps its phase.
  static float Wave(float startTimeAdder, float speed);
};
