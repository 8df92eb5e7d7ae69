#pragma once
// Engine math: glm types under the names game code uses. Space is left-handed,
// y up, z forward, x right; Euler angles are degrees applied z, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace mf {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  friend bool operator==(const Color&, const Color&) = default;
  Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
  Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  Vector4 ToVector() const { return {r, g, b, a}; }
  static Color Lerp(const Color& a, const Color& b, float t) { return a + (b - a) * t; }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

namespace math {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;

inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// a + (b - a) * clamp(k * dt, 0, 1): the frame-rate dependent smoothing the game uses.
inline float Smooth(float a, float b, float kdt) { return a + (b - a) * Clamp01(kdt); }
inline Vector3 Smooth(const Vector3& a, const Vector3& b, float kdt) { return a + (b - a) * Clamp01(kdt); }

// Wraps degrees into [0, 360).
inline float WrapDegrees(float d) {
  float w = std::fmod(d, 360.f);
  if (w < 0) w += 360.f;
  if (w >= 360.f) w -= 360.f;
  return w;
}
// Signed shortest difference b - a in (-180, 180].
inline float DeltaAngle(float a, float b) {
  float d = WrapDegrees(b - a);
  return d > 180.f ? d - 360.f : d;
}

// Euler (degrees; z, then x, then y) to a rotation.
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
// Rotation back to Euler degrees, each in [0, 360).
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = {0, 1, 0});
float Angle(const Quaternion& a, const Quaternion& b);  // degrees
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
Vector3 MoveTowards(const Vector3& from, const Vector3& to, float maxDistance);
}  // namespace math

}  // namespace mf
