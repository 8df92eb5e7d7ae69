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
#include <functional>
#include <memory>
#include <utility>
#include <variant>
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

// A property's accessors, kept as the caller gave them: std::function holds a
// lambda of up to two pointers in place, so starting such a tween allocates
// nothing once the system's slots have grown.
template <class T>
struct AccessorPair {
  std::function<T()> get;
  std::function<void(T)> set;
};
using Accessors = std::variant<std::monostate, AccessorPair<float>, AccessorPair<Vector2>, AccessorPair<Color>>;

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
  uint32_t path = 0;  // 1 + the index of the system's kept path; 0: none
  Accessors accessors;
  std::function<void()> onComplete;
};

}  // namespace detail

class TweenSystem final : public EngineSystem {
 public:
  explicit TweenSystem(Engine& engine);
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
  // A path for a record to name (TweenRecord::path); freed with the record.
  uint32_t AddPath(const Vector3& start, const Vector3& control, const Vector3& end);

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
  void Sweep();

  Engine& engine_;
  // Kept slots, made kChunk at a time: starting a tween allocates nothing
  // until more run at once than ever before. They stay in place while tweens
  // are added from setters and completions; a slot is reused once its tween
  // was swept after a pass.
  static constexpr uint32_t kChunk = 32;
  detail::TweenRecord& Slot(uint32_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const detail::TweenRecord& Slot(uint32_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  std::vector<std::unique_ptr<detail::TweenRecord[]>> chunks_;
  std::vector<uint32_t> freeSlots_;
  std::vector<uint32_t> order_;  // the slots of the tweens in order of creation (ids grow)
  std::vector<BezierPath> paths_;
  std::vector<uint32_t> freePaths_;
  // Completions due in this pass, and the kept buffer they run from.
  std::vector<std::pair<uint64_t, std::function<void()>>> completions_, running_;
  size_t live_ = 0;
};

}  // namespace mf
