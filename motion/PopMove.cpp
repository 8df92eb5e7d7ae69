/*
 * Replays the slide on each enable, dropping any tween left from the last one.
 */
#include "motion/PopMove.h"

#include "platform/core/GameObject.h"
#include "platform/tween/Tweens.h"

void PopMove::OnEnable() {
  mf::Tweens::Kill(transform());
  transform()->localPosition(startPos);
  // The tween is started on the transform and may outlast this behaviour, so the callback tests a
  // handle.
  mf::Ref<PopMove> self(this);
  mf::Tweens::LocalMove(transform(), endPos, time).Delay(delay).Ease(ease).OnComplete([self] {
    if (self && self->disableGone) self->gameObject()->SetActive(false);
  });
}
