#include "motion/Rotator.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

void Rotator::Update() {
  // A zero axis has no direction to turn about (it would normalise to NaN).
  if (glm::dot(axis, axis) == 0) return;
  mf::Transform* t = transform();
  t->localRotation(t->localRotation() * mf::math::AngleAxis(speed * mf::Time::deltaTime, axis));
}
