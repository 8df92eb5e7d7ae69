#pragma once
// Pops its object in each time it is enabled: from startScale to endScale
// over `time` seconds after `delay` seconds.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/tween/Ease.h"

class PopObject : public mf::Behaviour {
 public:
  mf::Vector3 startScale{0, 0, 0};
  mf::Vector3 endScale{1, 1, 1};
  mf::Ease ease = mf::Ease::Linear;
  float delay = 0;  // seconds
  float time = 0;   // seconds

  void OnEnable() override;
};
