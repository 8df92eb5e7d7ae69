/*
 * The offset is added before multiplying, so it shifts the phase by startTimeAdder * speed
 * radians.
 */
#include "motion/SinClass.h"

#include <cmath>

#include "platform/core/Time.h"

float SinClass::Wave(float startTimeAdder, float speed) {
  return static_cast<float>(std::sin((mf::Time::timeAsDouble + startTimeAdder) * speed));
}
