#pragma once
// The small health bar above the character and the zombies: the fill's local
// x scale is the health fraction.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Transform;
}

class HealthScript : public mf::Behaviour {
 public:
  mf::Ref<mf::Transform> holder;  // the bar's fill
  void Set(float amount, float max);
};

void RegisterHealthScriptTypes();
