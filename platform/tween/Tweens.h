#pragma once
// Tweens: animate a property from its value at the start to an end value over
// a duration (seconds of scaled time), along an ease. Each function starts the
// tween and returns its handle for the chain (Delay, Ease, Loops, OnComplete):
//
//   Tweens::Scale(transform(), Vector3(1), 0.3f).Ease(Ease::OutBack).OnComplete([] { ... });
//   Tweens::Float(this, [this] { return WeightSetter(); }, [this](float w) { WeightSetter(w); }, 1, 0.15f);
//
// The target of a transform tween is the Transform; that of an accessor tween
// is the Object passed in: the getter and setter are only called while it
// exists. Kill(target) stops that target's tweens only (killing a game object
// does not stop its transform's tweens). Running tweens are not stopped when a
// new one starts on the same target: callers Kill first where they mean to.
#include <array>
#include <functional>

#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace mf::Tweens {

Tween Move(Transform* t, const mf::Vector3& end, float duration);       // world position
Tween LocalMove(Transform* t, const mf::Vector3& end, float duration);  // local position
Tween Rotate(Transform* t, const Quaternion& end, float duration);      // world rotation
Tween LocalRotate(Transform* t, const Quaternion& end, float duration);
// Local Euler angles in degrees, each component taking the short way round
// (the angles read back lie in [0, 360), so 315 to -45 does not spin).
Tween LocalEuler(Transform* t, const mf::Vector3& endDegrees, float duration);
Tween Scale(Transform* t, const mf::Vector3& end, float duration);      // local scale
Tween Scale(Transform* t, float end, float duration);                    // the same on every axis

// Decaying oscillations that start and end at the start value, swinging first
// toward start + punch. vibrato: full swings over the duration; elasticity in
// [0, 1]: how far the swings go back past the start (0: never).
Tween PunchPosition(Transform* t, const mf::Vector3& punch, float duration, float vibrato = 10, float elasticity = 1);
Tween PunchScale(Transform* t, const mf::Vector3& punch, float duration, float vibrato = 10, float elasticity = 1);
Tween PunchRotation(Transform* t, const mf::Vector3& punchDegrees, float duration, float vibrato = 10,
                    float elasticity = 1);

// World position along the three nodes (absolute positions; the first node is
// where it starts), a quadratic Bezier with the middle node as control point,
// at constant speed. Eases that overshoot stop at the ends of the path.
Tween Path(Transform* t, const std::array<mf::Vector3, 3>& nodes, float duration);

// Any property through its accessors. Lambdas that capture up to two pointers
// are kept in place: starting such a tween allocates nothing in steady play.
Tween Float(Object* target, std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween Vector2(Object* target, std::function<mf::Vector2()> get, std::function<void(mf::Vector2)> set,
              const mf::Vector2& end, float duration);
Tween Colour(Object* target, std::function<Color()> get, std::function<void(Color)> set, const Color& end,
             float duration);
// The anchored position of an interface rectangle, through its accessors.
inline Tween AnchoredPosition(Object* rect, std::function<mf::Vector2()> get, std::function<void(mf::Vector2)> set,
                              const mf::Vector2& end, float duration) {
  return Vector2(rect, std::move(get), std::move(set), end, duration);
}

// Stops every tween of the target without running completions.
void Kill(Object* target);
bool IsTweening(Object* target);

}  // namespace mf::Tweens
