#pragma once
// A rope crossing, on a trigger volume at the rope's start: the character is
// hung 1.2 m under the rope, carried to its far end and set down on the far
// floor, about 3.1 s in all, with control taken away meanwhile.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"

namespace mf {
class Transform;
}

class RopeJumpScript : public mf::Behaviour {
 public:
  // Authored.
  mf::Ref<mf::Transform> startPos;     // the rope above the start side
  mf::Ref<mf::Transform> endPos;       // the rope above the far side
  mf::Ref<mf::Transform> endFloorPos;  // where the character lands

  static constexpr float kHang = 1.2f;  // metres under the rope

  void OnTriggerEnter(mf::Collider& other) override;
  mf::Coroutine Cross(mf::Ref<mf::Transform> _character);
};

void RegisterRopeJumpScriptTypes();
