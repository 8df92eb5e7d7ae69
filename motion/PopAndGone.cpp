/*
 * Runs the whole showing as one coroutine started on enable. The tweens run beside it: the
 * coroutine keeps time by its own waits and never asks whether a tween has finished.
 */
#include "motion/PopAndGone.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/tween/Tweens.h"

using namespace mf;

void PopAndGone::OnEnable() {
  // A replay starts from the beginning, whatever the last showing left running.
  Tweens::Kill(transform());
  // Set before the coroutine's first wait, so the object already has its start scale during the
  // delay.
  transform()->localScale(startScale);
  StartCoroutine(StartPop());
}

// With delayTime 1, popTime 0.5, stayTime 3 and goneTime 0.5, it grows from 1 s to 1.5 s, shrinks
// from 4 s and is finished at 4.5 s.
Coroutine PopAndGone::StartPop() {
  co_await WaitForSeconds(delayTime);
  Tweens::Scale(transform(), endScale, popTime).Ease(popEase);
  // The stay counts from the start of the pop.
  co_await WaitForSeconds(stayTime);
  if (goneTime > 0) {
    // When stayTime is shorter than popTime the pop is still running here, and two tweens would
    // fight over the scale.
    Tweens::Kill(transform());
    Tweens::Scale(transform(), completeScale, goneTime).Ease(goneEase);
    co_await WaitForSeconds(goneTime);
  }
  if (disableGone) gameObject()->SetActive(false);
}

void RegisterPopAndGoneTypes() {
  TypeRegistry::Instance()
      .Component<PopAndGone>("PopAndGone")
      .Field("popEase", &PopAndGone::popEase)
      .Field("goneEase", &PopAndGone::goneEase)
      .Field("delayTime", &PopAndGone::delayTime)
      .Field("popTime", &PopAndGone::popTime)
      .Field("startScale", &PopAndGone::startScale)
      .Field("endScale", &PopAndGone::endScale)
      .Field("stayTime", &PopAndGone::stayTime)
      .Field("goneTime", &PopAndGone::goneTime)
      .Field("completeScale", &PopAndGone::completeScale)
      .Field("disableGone", &PopAndGone::disableGone);
}
