#include "platform/core/Random.h"

namespace mf {
namespace {
Random::State g{0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL};
}

void Random::InitState(uint64_t seed) {
  g.state = 0;
  g.inc = (seed << 1u) | 1u;
  NextUInt();
  g.state += 0x853c49e6748fea9bULL ^ seed;
  NextUInt();
}

uint32_t Random::NextUInt() {
  uint64_t old = g.state;
  g.state = old * 6364136223846793005ULL + g.inc;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

float Random::value() {
  // 24 bits over 2^24 - 1 so that both 0 and 1 are reachable.
  return static_cast<float>(NextUInt() >> 8) / static_cast<float>((1u << 24) - 1);
}

int Random::Range(int a, int b) {
  if (a == b) return a;
  bool swapped = a > b;
  int64_t lo = swapped ? int64_t(b) + 1 : a;
  int64_t span = swapped ? int64_t(a) - b : int64_t(b) - a;
  // Unbiased bounded draw.
  uint64_t m = uint64_t(NextUInt()) * uint64_t(span);
  uint32_t l = static_cast<uint32_t>(m);
  if (l < span) {
    uint32_t t = static_cast<uint32_t>(-static_cast<uint32_t>(span)) % static_cast<uint32_t>(span);
    while (l < t) {
      m = uint64_t(NextUInt()) * uint64_t(span);
      l = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(lo + int64_t(m >> 32));
}

float Random::Range(float a, float b) { return a + (b - a) * value(); }

Vector3 Random::insideUnitSphere() {
  for (;;) {
    Vector3 v{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
    if (glm::dot(v, v) <= 1.f) return v;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 v{Range(-1.f, 1.f), Range(-1.f, 1.f)};
    if (glm::dot(v, v) <= 1.f) return v;
  }
}

Vector3 Random::onUnitSphere() {
  for (;;) {
    Vector3 v = insideUnitSphere();
    float l = glm::length(v);
    if (l > 1e-4f) return v / l;
  }
}

Random::State Random::GetState() { return g; }
void Random::SetState(State s) { g = s; }

}  // namespace mf
