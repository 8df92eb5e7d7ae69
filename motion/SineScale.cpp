#include "motion/SineScale.h"

#include <cmath>

#include "platform/core/Transform.h"

void SineScale::Update() {
  if (!isStart) return;
  mf::Vector3 s;
  for (int i = 0; i < 3; ++i) {
    float v = size[i] * Wave(startTimeAdder[i], speed[i]);
    if (isABS) v = std::fabs(v);
    s[i] = startSize[i] + amount * v;
  }
  transform()->localScale(s);
}
