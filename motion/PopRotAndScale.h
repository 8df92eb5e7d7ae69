#pragma once
// Pops its object in each time it is enabled, turning and growing together:
// local rotation from the angles startRot to endRot and local scale from
// startScale to endScale, in one tween of `time` seconds after `delay` seconds.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/tween/Ease.h"

class PopRotAndScale : public mf::Behaviour {
 public:
  mf::Vector3 startRot{0, 0, 0};  // Euler degrees
  mf::Vector3 endRot{0, 0, 0};
  mf::Vector3 startScale{0, 0, 0};
  mf::Vector3 endScale{1, 1, 1};
  float delay = 0;  // seconds
  float time = 0;   // seconds
  mf::Ease ease = mf::Ease::Linear;

  void OnEnable() override;

 private:
  // Read when the delay runs out, as every tween reads its start.
  mf::Quaternion fromRot_{1, 0, 0, 0};
  mf::Vector3 fromScale_{1, 1, 1};
};
