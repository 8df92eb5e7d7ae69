#include "platform/tween/Ease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace mf {

namespace {
constexpr float kPi = 3.14159265358979323846f;
// Swings of the Punch ease (the punch tweens choose their own).
constexpr float kPunchEaseOscillations = 4;

constexpr std::array<std::pair<Ease, std::string_view>, 7> kNames{{
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::OutBack, "OutBack"},
    {Ease::OutElastic, "OutElastic"},
    {Ease::Punch, "Punch"},
}};
}  // namespace

float PunchCurve(float t, float oscillations, float elasticity) {
  if (t <= 0 || t >= 1) return 0;
  const float decay = (1 - t) * (1 - t);
  const float wave = std::sin(2 * kPi * oscillations * t);
  return decay * (wave < 0 ? wave * std::clamp(elasticity, 0.f, 1.f) : wave);
}

float EaseValue(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::OutBack: {
      constexpr float s = 1.70158f;  // about 10 % overshoot
      const float u = t - 1;
      return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::OutElastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      constexpr float c = 2 * kPi / 3;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
    }
    case Ease::Punch:
      return PunchCurve(t, kPunchEaseOscillations, 1);
  }
  return t;
}

std::string_view EaseName(Ease ease) {
  for (auto& [e, name] : kNames)
    if (e == ease) return name;
  return "Linear";
}

std::optional<Ease> ParseEase(std::string_view name) {
  for (auto& [e, n] : kNames)
    if (n == name) return e;
  return std::nullopt;
}

}  // namespace mf
