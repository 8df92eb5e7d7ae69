/*
 * Rebuilds the position from startPos each frame, so no error builds up.
 */
#include "motion/SineMovement.h"

#include <cmath>

#include "platform/core/Transform.h"

void SineMovement::Update() {
  if (!isStart) return;
  mf::Vector3 p;
  for (int i = 0; i < 3; ++i) {
    float s = amount * Wave(startTimeAdder[i], posSpeed[i]);
    // This also drops the sign of amount, leaving posAxis to choose the side.
    if (isABS) s = std::fabs(s);
    p[i] = startPos[i] + posAxis[i] * s;
  }
  transform()->localPosition(p);
}
