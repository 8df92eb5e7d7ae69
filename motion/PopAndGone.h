#pragma once
// Pops its object in, holds it, shrinks it away and (with disableGone)
// deactivates it, each time it is enabled:
//   scale = startScale; wait delayTime; grow to endScale over popTime;
//   wait stayTime (counted from the start of the grow); if goneTime > 0,
//   shrink to completeScale over goneTime and wait for it; then deactivate.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/sched/Coroutine.h"
#include "platform/tween/Ease.h"

class PopAndGone : public mf::Behaviour {
 public:
  mf::Ease popEase = mf::Ease::Linear;
  mf::Ease goneEase = mf::Ease::Linear;
  float delayTime = 0;  // seconds
  float popTime = 0;
  mf::Vector3 startScale{0, 0, 1};
  mf::Vector3 endScale{1, 1, 1};
  float stayTime = 0;
  float goneTime = 0;
  mf::Vector3 completeScale{0, 0, 1};
  bool disableGone = true;

  void OnEnable() override;
  mf::Coroutine StartPop();
};
