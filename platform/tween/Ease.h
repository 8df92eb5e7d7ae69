#pragma once
// Ease curves: map a tween's time fraction t in [0, 1] to its value fraction.
// All start at 0; all but Punch end at 1. OutBack and OutElastic overshoot
// before they settle; Punch is a decaying oscillation that ends where it began.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mf {

enum class Ease : uint8_t { Linear, InSine, OutSine, InOutSine, OutBack, OutElastic, Punch };

float EaseValue(Ease ease, float t);

// A decaying oscillation over t in [0, 1]: 0 at both ends, swinging toward +1
// first. `oscillations`: full swings over the whole range; `elasticity` in
// [0, 1]: how far the swings go past 0 to the other side (0: never).
float PunchCurve(float t, float oscillations, float elasticity);

// Names as authored in content ("Linear", "OutBack", ...).
std::string_view EaseName(Ease ease);
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace mf
