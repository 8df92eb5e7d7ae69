#pragma once
// The engine's one seedable generator (PCG32), so that a run with a seed and a
// fixed frame time is reproducible on every platform.
#include <cstdint>

#include "platform/core/Math.h"

namespace mf {

class Random {
 public:
  static void InitState(uint64_t seed);
  static uint32_t NextUInt();
  // Uniform in [0, 1], both ends included.
  static float value();
  // Integers: [a, b), b excluded; a == b gives a; with a > b the range is (b, a].
  static int Range(int a, int b);
  // Floats: [a, b], both ends included.
  static float Range(float a, float b);
  static Vector3 insideUnitSphere();
  static Vector2 insideUnitCircle();
  static Vector3 onUnitSphere();

  struct State {
    uint64_t state, inc;
  };
  static State GetState();
  static void SetState(State s);
};

}  // namespace mf
