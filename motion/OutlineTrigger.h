#pragma once
// A trigger volume that outlines the zombies inside it: a collider tagged
// "enemy" entering switches its zombie's outline on, leaving switches it off.
#include "platform/core/Component.h"

class OutlineTrigger : public mf::Behaviour {
 public:
  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerExit(mf::Collider& other) override;
};
