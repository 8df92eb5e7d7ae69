#pragma once
// The camera rig of a level. For now: the members the level flow and the
// window manager use, and a plain follow of the character.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"

class SineRotate;
class PlayerTouchMovement;

class FollowCamera : public mf::Behaviour {
 public:
  mf::Ref<PlayerTouchMovement> objToFollow;
  mf::Vector3 offset{0, 0, 0};
  bool stopFollow = false;
  mf::Ref<mf::Transform> rotTrans;
  mf::Ref<mf::Transform> moveTrans;
  mf::Ref<mf::Transform> mainTrans;
  mf::Ref<SineRotate> shakerSin;
  bool isX = false;

  void Start() override;
  void LateUpdate() override;
  // Back to following with the default view.
  void DefaultFollow();
  // A tour over points of interest after a delay; the player waits meanwhile.
  mf::Coroutine GoToPosAndBackEnum(std::vector<mf::Vector3> points, float delay);
};

void RegisterFollowCameraTypes();
