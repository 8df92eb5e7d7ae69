#pragma once
// A heartbeat pulse: local scale = startScale * (1 + size * sin(T * speed)),
// T the game time in seconds; +-10 % at the defaults.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class HeartBit : public mf::Behaviour {
 public:
  mf::Vector3 startScale{1, 1, 1};
  float size = 0.1f;
  float speed = 2;  // radians per second

  void Update() override;
};
