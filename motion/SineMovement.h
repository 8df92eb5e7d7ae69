#pragma once
// Bobs its object's local position: per axis i,
//   localPosition_i = startPos_i + posAxis_i * s_i,  s_i = amount * w_i (speed posSpeed_i)
// with |s_i| when isABS, so the object bounces instead of swinging.
#include "motion/SinClass.h"
#include "platform/core/Math.h"

class SineMovement : public SinClass {
 public:
  mf::Vector3 startPos{0, 0, 0};
  mf::Vector3 posAxis{0, 0, 0};   // metres at amount 1
  mf::Vector3 posSpeed{0, 0, 0};  // radians per second
  mf::Vector3 startTimeAdder{0, 0, 0};
  bool isABS = false;

  void Update() override;
};
