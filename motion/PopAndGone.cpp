#include "motion/PopAndGone.h"

#include "platform/core/GameObject.h"
#include "platform/tween/Tweens.h"

void PopAndGone::OnEnable() {
  // Tweens outlive a deactivation: a replay must not inherit the last shrink.
  mf::Tweens::Kill(transform());
  transform()->localScale(startScale);
  StartCoroutine(StartPop());
}

mf::Coroutine PopAndGone::StartPop() {
  co_await mf::WaitForSeconds(delayTime);
  mf::Tweens::Scale(transform(), endScale, popTime).Ease(popEase);
  co_await mf::WaitForSeconds(stayTime);
  if (goneTime > 0) {
    mf::Tweens::Kill(transform());
    mf::Tweens::Scale(transform(), completeScale, goneTime).Ease(goneEase);
    co_await mf::WaitForSeconds(goneTime);
  }
  if (disableGone) gameObject()->SetActive(false);
}
