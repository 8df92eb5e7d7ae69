#pragma once
// Slides its object in each time it is enabled: local position from startPos
// to endPos over `time` seconds after `delay` seconds; with disableGone the
// object deactivates itself on arrival, ready to be replayed.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/tween/Ease.h"

class PopMove : public mf::Behaviour {
 public:
  mf::Vector3 startPos{0, 0, 0};
  mf::Vector3 endPos{0, 0, 0};
  mf::Ease ease = mf::Ease::Linear;
  float delay = 0;  // seconds
  float time = 0;   // seconds
  bool disableGone = false;

  void OnEnable() override;
};
