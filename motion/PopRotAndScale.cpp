#include "motion/PopRotAndScale.h"

#include "platform/tween/Tweens.h"

void PopRotAndScale::OnEnable() {
  mf::Transform* t = transform();
  mf::Tweens::Kill(t);
  t->localEulerAngles(startRot);
  t->localScale(startScale);
  // One tween drives both, so they share delay, time and ease to the frame. The
  // tween belongs to the transform; the behaviour may go first, hence the handle.
  mf::Ref<PopRotAndScale> self(this);
  mf::Tweens::Float(
      t,
      [self, t] {
        if (self) {
          self->fromRot_ = t->localRotation();
          self->fromScale_ = t->localScale();
        }
        return 0.f;
      },
      [self, t](float e) {
        if (!self) return;
        mf::Quaternion to = mf::math::Euler(self->endRot);
        if (glm::dot(self->fromRot_, to) < 0) to = -to;  // the short way round
        t->localRotation(e == 1 ? to : glm::slerp(self->fromRot_, to, e));
        t->localScale(self->fromScale_ + (self->endScale - self->fromScale_) * e);
      },
      1, time)
      .Delay(delay)
      .Ease(ease);
}
