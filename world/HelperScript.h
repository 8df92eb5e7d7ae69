#pragma once
// A trapped helper: opens like a crate, then walks off to the player's base.
#include "world/ChestScript.h"

#include "platform/anim/Animator.h"
#include "platform/nav/NavMeshAgent.h"

class HelperScript : public TimedOpening {
 public:
  static constexpr float kLeaveSeconds = 10;
  mf::Ref<mf::NavMeshAgent> agent;  // on the helper figure's own object
  mf::Ref<mf::Animator> anim;
  void OnOpen(bool _withReward) override;
};

void RegisterHelperTypes();
