#pragma once
// The tween system: advances every tween after the frame's coroutines, on
// scaled time (Time::timeScale 0 holds them). Game code makes tweens with the
// functions of platform/tween/Tweens.h; this class is their engine side.
//
// - A tween made during a frame first advances in the next frame, so its
//   setters (Delay, Ease, ...) chained at creation always apply.
// - Start values are read when the delay has run out.
// - A tween whose target was destroyed ends silently; Kill(target) ends every
//   tween of that target, also without completions.
// - Completions of one frame run after all tweens have advanced, in the order
//   the tweens were made; they may start or kill tweens.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/tween/BezierPath.h"
#include "platform/tween/Tween.h"

namespace mf {

namespace detail {

enum class TweenKind : uint8_t {
  Position,       // world position
  LocalPosition,
  Rotation,       // world rotation, slerp
  LocalRotation,  // slerp
  LocalEuler,     // local Euler degrees, per component the short way round
  Scale,          // local scale
  PunchPosition,  // local position + punch × curve
  PunchScale,     // local scale + punch × curve
  PunchRotation,  // local rotation × Euler(punch × curve)
  Path,           // world position along a BezierPath
  Accessor,       // any value through a getter and a setter (up to 4 floats)
};

struct TweenRecord {
  uint64_t id = 0;
  uint64_t bornFrame = 0;
  Ref<Object> target;
  bool hasTarget = false;
  bool alive = true;
  bool started = false;
  TweenKind kind = TweenKind::Accessor;
  Ease ease = Ease::Linear;
  LoopType loopType = LoopType::Restart;
  int loops = 1;  // -1: for ever
  int64_t elapsed = 0, delay = 0, duration = 0;  // microseconds of scaled time
  Vector4 from{0}, to{0};  // to: the end value, or the punch
  Quaternion qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0};
  float oscillations = 10, elasticity = 1;
  std::shared_ptr<const BezierPath> path;
  std::function<Vector4()> get;
  std::function<void(const Vector4&)> set;
  std::function<void()> onComplete;
};

}  // namespace detail

class TweenSystem final : public EngineSystem {
 public:
  explicit TweenSystem(Engine& engine) : engine_(engine) {}
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // After the scheduler: a tween started by a coroutine is in the same pass's list.
  int Priority() const override { return SystemOrder::Tweens; }
  void AfterUpdate() override;

  // The system of the engine a target lives in (the current engine for objects
  // that are neither game objects nor components); null when there is none.
  static TweenSystem* For(Object* target);
  static TweenSystem* Current();

  // Takes a filled record (kind, target, duration, values) and starts it.
  Tween Add(detail::TweenRecord&& record);

  void Kill(Object* target);
  void Kill(const Tween& tween);
  bool IsTweening(Object* target) const;
  size_t ActiveCount() const { return live_; }

  // Used by the Tween handle; null once the tween has ended.
  detail::TweenRecord* Find(uint64_t id);
  const detail::TweenRecord* Find(uint64_t id) const;

 private:
  void Advance(detail::TweenRecord& r, int64_t dt);
  void Capture(detail::TweenRecord& r, Object* target);
  void Apply(detail::TweenRecord& r, Object* target, float e);
  void Drop(detail::TweenRecord& r);

  Engine& engine_;
  // In order of creation (ids grow). A deque keeps elements in place while
  // tweens are added from setters and completions; dead ones are swept after
  // each pass.
  std::deque<detail::TweenRecord> records_;
  std::vector<std::pair<uint64_t, std::function<void()>>> completions_;
  size_t live_ = 0;
};

}  // namespace mf
