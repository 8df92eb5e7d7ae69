#pragma once
// Pulses its object's local scale: per axis i,
//   localScale_i = startSize_i + amount * size_i * w_i (speed speed_i)
// with |size_i * w_i| when isABS (taken before amount, so a negative amount shrinks).
#include "motion/SinClass.h"
#include "platform/core/Math.h"

class SineScale : public SinClass {
 public:
  mf::Vector3 size{0, 0, 0};
  mf::Vector3 speed{0, 0, 0};  // radians per second
  mf::Vector3 startSize{1, 1, 1};
  mf::Vector3 startTimeAdder{0, 0, 0};
  bool isABS = false;

  void Update() override;
};
