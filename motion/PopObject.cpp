/*
 * Resets the scale before the delay begins, so each enable replays the pop in full.
 */
#include "motion/PopObject.h"

#include "platform/tween/Tweens.h"

void PopObject::OnEnable() {
  mf::Tweens::Kill(transform());
  transform()->localScale(startScale);
  mf::Tweens::Scale(transform(), endScale, time).Delay(delay).Ease(ease);
}
