#pragma once
// Spins its object about `axis`, in its own local space, at `speed` degrees
// per second of scaled time.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class Rotator : public mf::Behaviour {
 public:
  float speed = 0;  // degrees per second
  mf::Vector3 axis{0, 0, 0};

  void Update() override;
};
