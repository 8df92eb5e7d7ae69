/*
 * Scales from startScale rather than the current scale, so pulses never accumulate from frame to
 * frame.
 */
#include "motion/HeartBit.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

void HeartBit::Update() {
  float w = static_cast<float>(std::sin(mf::Time::timeAsDouble * speed));
  transform()->localScale(startScale * (1 + size * w));
}
