#pragma once
// Pops its object in when enabled, keeps it a while, shrinks it away and (by
// default) deactivates it, ready to be shown and replayed later. Notices that
// nobody closes hide themselves with it.
//
// On enable: local scale = startScale; after delayTime s the scale tweens to
// endScale over popTime s (popEase); stayTime s after that tween began, when
// goneTime > 0, it tweens to completeScale over goneTime s (goneEase); then
// the object is deactivated when disableGone is set. Times are seconds of
// game time.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/sched/Coroutine.h"
#include "platform/tween/Ease.h"

class PopAndGone : public mf::Behaviour {
 public:
  mf::Ease popEase = mf::Ease::Linear;
  mf::Ease goneEase = mf::Ease::Linear;
  float delayTime = 0;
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

void RegisterPopAndGoneTypes();
