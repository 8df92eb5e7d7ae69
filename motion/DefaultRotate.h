#pragma once
// Keeps its object level: every frame its world rotation is set to none,
// whatever its parent does (a health bar on a tumbling zombie).
#include "platform/core/Component.h"

class DefaultRotate : public mf::Behaviour {
 public:
  void Update() override;
};
