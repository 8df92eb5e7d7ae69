#include "platform/tween/Tweens.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/tween/TweenSystem.h"

namespace mf::Tweens {

namespace {

using detail::TweenKind;
using detail::TweenRecord;

int64_t Micros(float seconds, const char* what) {
  if (std::isnan(seconds) || seconds < 0) {
    Log::WarningF("Tweens::", what, ": duration ", seconds, " is not a time; using 0");
    return 0;
  }
  return std::llround(std::min(static_cast<double>(seconds), 1e9) * 1e6);
}

TweenRecord ForTransform(TweenKind kind, Transform* t, float duration, const char* what) {
  TweenRecord r;
  r.kind = kind;
  r.target = Ref<Object>(t);
  r.hasTarget = true;
  r.duration = Micros(duration, what);
  return r;
}

Tween Start(Transform* t, TweenRecord&& r) { return t->gameObject()->engine().GetSystem<TweenSystem>().Add(std::move(r)); }

Tween TransformTween(TweenKind kind, Transform* t, const mf::Vector3& end, float duration, const char* what) {
  if (!t) {
    Log::ErrorF("Tweens::", what, ": no transform to tween");
    return {};
  }
  TweenRecord r = ForTransform(kind, t, duration, what);
  r.to = Vector4(end, 0);
  return Start(t, std::move(r));
}

Tween RotationTween(TweenKind kind, Transform* t, const Quaternion& end, float duration, const char* what) {
  if (!t) {
    Log::ErrorF("Tweens::", what, ": no transform to tween");
    return {};
  }
  TweenRecord r = ForTransform(kind, t, duration, what);
  r.qTo = glm::normalize(end);
  return Start(t, std::move(r));
}

Tween PunchTween(TweenKind kind, Transform* t, const mf::Vector3& punch, float duration, float vibrato,
                 float elasticity, const char* what) {
  Tween tween = TransformTween(kind, t, punch, duration, what);
  if (TweenRecord* r = t ? t->gameObject()->engine().GetSystem<TweenSystem>().Find(tween.Id()) : nullptr) {
    r->oscillations = std::isfinite(vibrato) ? std::max(vibrato, 0.f) : 0.f;
    r->elasticity = std::isfinite(elasticity) ? std::clamp(elasticity, 0.f, 1.f) : 1.f;
  }
  return tween;
}

Tween AccessorTween(Object* target, detail::Accessors&& accessors, const Vector4& end, float duration,
                    const char* what) {
  TweenSystem* system = TweenSystem::For(target);
  if (!system) {
    Log::ErrorF("Tweens::", what, ": no engine is running");
    return {};
  }
  TweenRecord r;
  r.kind = TweenKind::Accessor;
  r.target = Ref<Object>(target);
  r.hasTarget = target != nullptr;  // without one, the caller keeps the accessors valid
  r.duration = Micros(duration, what);
  r.accessors = std::move(accessors);
  r.to = end;
  return system->Add(std::move(r));
}

bool Accessors(bool ok, const char* what) {
  if (!ok) Log::ErrorF("Tweens::", what, ": a getter and a setter are needed");
  return ok;
}

}  // namespace

Tween Move(Transform* t, const mf::Vector3& end, float duration) {
  return TransformTween(TweenKind::Position, t, end, duration, "Move");
}
Tween LocalMove(Transform* t, const mf::Vector3& end, float duration) {
  return TransformTween(TweenKind::LocalPosition, t, end, duration, "LocalMove");
}
Tween Rotate(Transform* t, const Quaternion& end, float duration) {
  return RotationTween(TweenKind::Rotation, t, end, duration, "Rotate");
}
Tween LocalRotate(Transform* t, const Quaternion& end, float duration) {
  return RotationTween(TweenKind::LocalRotation, t, end, duration, "LocalRotate");
}
Tween LocalEuler(Transform* t, const mf::Vector3& endDegrees, float duration) {
  return TransformTween(TweenKind::LocalEuler, t, endDegrees, duration, "LocalEuler");
}
Tween Scale(Transform* t, const mf::Vector3& end, float duration) {
  return TransformTween(TweenKind::Scale, t, end, duration, "Scale");
}
Tween Scale(Transform* t, float end, float duration) { return Scale(t, mf::Vector3(end), duration); }

Tween PunchPosition(Transform* t, const mf::Vector3& punch, float duration, float vibrato, float elasticity) {
  return PunchTween(TweenKind::PunchPosition, t, punch, duration, vibrato, elasticity, "PunchPosition");
}
Tween PunchScale(Transform* t, const mf::Vector3& punch, float duration, float vibrato, float elasticity) {
  return PunchTween(TweenKind::PunchScale, t, punch, duration, vibrato, elasticity, "PunchScale");
}
Tween PunchRotation(Transform* t, const mf::Vector3& punchDegrees, float duration, float vibrato, float elasticity) {
  return PunchTween(TweenKind::PunchRotation, t, punchDegrees, duration, vibrato, elasticity, "PunchRotation");
}

Tween Path(Transform* t, const std::array<mf::Vector3, 3>& nodes, float duration) {
  if (!t) {
    Log::Error("Tweens::Path: no transform to tween");
    return {};
  }
  TweenSystem& system = t->gameObject()->engine().GetSystem<TweenSystem>();
  TweenRecord r = ForTransform(TweenKind::Path, t, duration, "Path");
  r.path = system.AddPath(nodes[0], nodes[1], nodes[2]);
  return system.Add(std::move(r));
}

Tween Float(Object* target, std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  if (!Accessors(get && set, "Float")) return {};
  return AccessorTween(target, detail::AccessorPair<float>{std::move(get), std::move(set)}, Vector4(end, 0, 0, 0),
                       duration, "Float");
}

Tween Vector2(Object* target, std::function<mf::Vector2()> get, std::function<void(mf::Vector2)> set,
              const mf::Vector2& end, float duration) {
  if (!Accessors(get && set, "Vector2")) return {};
  return AccessorTween(target, detail::AccessorPair<mf::Vector2>{std::move(get), std::move(set)}, Vector4(end, 0, 0),
                       duration, "Vector2");
}

Tween Colour(Object* target, std::function<Color()> get, std::function<void(Color)> set, const Color& end,
             float duration) {
  if (!Accessors(get && set, "Colour")) return {};
  return AccessorTween(target, detail::AccessorPair<Color>{std::move(get), std::move(set)}, end.ToVector(), duration,
                       "Colour");
}

void Kill(Object* target) {
  if (!target) return;
  if (TweenSystem* s = TweenSystem::For(target)) s->Kill(target);
}

bool IsTweening(Object* target) {
  TweenSystem* s = target ? TweenSystem::For(target) : nullptr;
  return s && s->IsTweening(target);
}

}  // namespace mf::Tweens
