#include "platform/tween/BezierPath.h"

#include <algorithm>

namespace mf {

BezierPath::BezierPath(const Vector3& start, const Vector3& control, const Vector3& end)
    : p0_(start), p1_(control), p2_(end) {
  Vector3 previous = p0_;
  for (int i = 1; i <= kSamples; ++i) {
    Vector3 p = Curve(static_cast<float>(i) / kSamples);
    length_ += glm::length(p - previous);
    cumulative_[static_cast<size_t>(i)] = length_;
    previous = p;
  }
}

Vector3 BezierPath::Curve(float s) const {
  const float u = 1 - s;
  return u * u * p0_ + 2 * u * s * p1_ + s * s * p2_;
}

Vector3 BezierPath::At(float fraction) const {
  if (fraction <= 0 || length_ <= 0) return fraction >= 1 ? p2_ : p0_;
  if (fraction >= 1) return p2_;
  const float wanted = fraction * length_;
  auto above = std::upper_bound(cumulative_.begin(), cumulative_.end(), wanted);
  const int i = std::clamp(static_cast<int>(above - cumulative_.begin()) - 1, 0, kSamples - 1);
  const float chord = cumulative_[static_cast<size_t>(i) + 1] - cumulative_[static_cast<size_t>(i)];
  const float within = chord > 0 ? (wanted - cumulative_[static_cast<size_t>(i)]) / chord : 0;
  return Curve((static_cast<float>(i) + within) / kSamples);
}

}  // namespace mf
