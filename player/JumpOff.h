#pragma once
// A jump-off point, on a trigger volume at a ledge: the character leaps along
// an arc to the landing spot (the player controller's JumpTo).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Transform;
}

class JumpOff : public mf::Behaviour {
 public:
  // Authored.
  mf::Ref<mf::Transform> endPos;  // the landing spot
  float jumpHeight = 2;           // metres given to the middle of the path; the arc rises half of it

  void OnTriggerEnter(mf::Collider& other) override;
};

void RegisterJumpOffTypes();
