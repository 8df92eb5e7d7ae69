#pragma once
// A three-node path: the quadratic Bezier curve from the first node to the
// last with the middle node as control point, walked at constant speed. A
// middle node lifted h above the midpoint of the ends makes an arc h/2 high.
#include <array>

#include "platform/core/Math.h"

namespace mf {

class BezierPath {
 public:
  BezierPath(const Vector3& start, const Vector3& control, const Vector3& end);

  // The point a `fraction` of the way along the curve by arc length; fractions
  // outside [0, 1] give the end nodes.
  Vector3 At(float fraction) const;
  float Length() const { return length_; }
  // The curve at its own parameter s (not constant speed).
  Vector3 Curve(float s) const;

 private:
  static constexpr int kSamples = 64;  // chords for the arc-length table
  Vector3 p0_, p1_, p2_;
  float length_ = 0;
  std::array<float, kSamples + 1> cumulative_{};  // arc length at s = i / kSamples
};

}  // namespace mf
