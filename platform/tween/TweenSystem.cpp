#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace mf {

namespace {

int64_t ToMicros(float seconds) {
  if (!(seconds > 0)) return 0;
  return std::llround(std::min(static_cast<double>(seconds), 1e9) * 1e6);
}

// a at 0, b at 1, exactly.
Vector4 Mix(const Vector4& a, const Vector4& b, float e) { return a * (1 - e) + b * e; }
Vector3 Mix3(const Vector4& a, const Vector4& b, float e) { return Vector3(Mix(a, b, e)); }

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float e) {
  if (e == 0) return a;
  if (e == 1) return b;
  return glm::slerp(a, b, e);  // extrapolates for the eases that overshoot
}

// Same-hemisphere end, so the slerp takes the short way.
Quaternion Near(const Quaternion& from, const Quaternion& to) { return glm::dot(from, to) < 0 ? -to : to; }

template <class T>
Vector4 ToVector(const T& v) {
  if constexpr (std::is_same_v<T, float>) return Vector4(v, 0, 0, 0);
  else if constexpr (std::is_same_v<T, Vector2>) return Vector4(v, 0, 0);
  else return v.ToVector();
}

template <class T>
T FromVector(const Vector4& v) {
  if constexpr (std::is_same_v<T, float>) return v.x;
  else if constexpr (std::is_same_v<T, Vector2>) return Vector2(v.x, v.y);
  else return Color(v.x, v.y, v.z, v.w);
}

Vector4 Read(const detail::Accessors& a) {
  return std::visit(
      [](const auto& pair) -> Vector4 {
        if constexpr (std::is_same_v<std::decay_t<decltype(pair)>, std::monostate>) return Vector4(0);
        else return ToVector(pair.get());
      },
      a);
}

void Write(detail::Accessors& a, const Vector4& v) {
  std::visit(
      [&v](auto& pair) {
        using P = std::decay_t<decltype(pair)>;
        if constexpr (!std::is_same_v<P, std::monostate>) pair.set(FromVector<std::decay_t<decltype(pair.get())>>(v));
      },
      a);
}

uint64_t g_nextTweenId = 1;  // shared by every engine, so a stale handle never matches

}  // namespace

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) {
  order_.reserve(kChunk);
  freeSlots_.reserve(kChunk);
  completions_.reserve(kChunk);
  running_.reserve(kChunk);
}

TweenSystem* TweenSystem::For(Object* target) {
  if (auto* c = dynamic_cast<Component*>(target); c && c->gameObject())
    return &c->gameObject()->engine().GetSystem<TweenSystem>();
  if (auto* go = dynamic_cast<GameObject*>(target)) return &go->engine().GetSystem<TweenSystem>();
  return Current();
}

TweenSystem* TweenSystem::Current() {
  Engine* e = Engine::Current();
  return e ? &e->GetSystem<TweenSystem>() : nullptr;
}

Tween TweenSystem::Add(detail::TweenRecord&& record) {
  if (freeSlots_.empty()) {
    const auto first = static_cast<uint32_t>(chunks_.size() * kChunk);
    chunks_.push_back(std::make_unique<detail::TweenRecord[]>(kChunk));
    for (uint32_t i = kChunk; i-- > 0;) freeSlots_.push_back(first + i);  // lowest taken first
  }
  const uint32_t slot = freeSlots_.back();
  freeSlots_.pop_back();
  detail::TweenRecord& r = Slot(slot);
  r = std::move(record);
  r.id = g_nextTweenId++;
  r.bornFrame = engine_.FrameCount();
  r.alive = true;
  r.started = false;
  r.elapsed = 0;
  order_.push_back(slot);
  ++live_;
  return Tween(r.id);
}

uint32_t TweenSystem::AddPath(const Vector3& start, const Vector3& control, const Vector3& end) {
  if (freePaths_.empty()) {
    paths_.emplace_back(start, control, end);
    return static_cast<uint32_t>(paths_.size());
  }
  const uint32_t index = freePaths_.back();
  freePaths_.pop_back();
  paths_[index] = BezierPath(start, control, end);
  return index + 1;
}

// Binary search by id: the order of the slots is the order of creation.
detail::TweenRecord* TweenSystem::Find(uint64_t id) {
  if (id == 0) return nullptr;
  auto it = std::lower_bound(order_.begin(), order_.end(), id,
                             [this](uint32_t slot, uint64_t v) { return Slot(slot).id < v; });
  if (it == order_.end() || Slot(*it).id != id || !Slot(*it).alive) return nullptr;
  return &Slot(*it);
}
const detail::TweenRecord* TweenSystem::Find(uint64_t id) const { return const_cast<TweenSystem*>(this)->Find(id); }

void TweenSystem::Drop(detail::TweenRecord& r) {
  if (!r.alive) return;
  r.alive = false;  // its functions are released in the sweep: one of them may be running
  --live_;
}

void TweenSystem::Kill(Object* target) {
  if (!target || live_ == 0) return;
  const uint32_t index = target->HandleIndex(), generation = target->HandleGeneration();
  for (uint32_t slot : order_)
    if (detail::TweenRecord& r = Slot(slot);
        r.alive && r.hasTarget && r.target.Index() == index && r.target.Generation() == generation)
      Drop(r);
}

void TweenSystem::Kill(const Tween& tween) {
  if (detail::TweenRecord* r = Find(tween.Id())) Drop(*r);
}

bool TweenSystem::IsTweening(Object* target) const {
  if (!target) return false;
  const uint32_t index = target->HandleIndex(), generation = target->HandleGeneration();
  for (uint32_t slot : order_)
    if (const detail::TweenRecord& r = Slot(slot);
        r.alive && r.hasTarget && r.target.Index() == index && r.target.Generation() == generation)
      return true;
  return false;
}

void TweenSystem::AfterUpdate() {
  const uint64_t frame = engine_.FrameCount();
  const int64_t dt = ToMicros(Time::deltaTime);
  const size_t count = order_.size();  // tweens made during the pass start next frame
  for (size_t i = 0; i < count; ++i) {
    detail::TweenRecord& r = Slot(order_[i]);  // by index: a setter may start a tween
    if (r.alive && r.bornFrame < frame) Advance(r, dt);
  }
  if (!completions_.empty()) {
    running_.swap(completions_);
    std::sort(running_.begin(), running_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, fn] : running_) {
      try {
        fn();
      } catch (const std::exception& e) {
        Log::ErrorF("Tween completion threw: ", e.what());
      } catch (...) {
        Log::Error("Tween completion threw");
      }
    }
    running_.clear();
  }
  Sweep();
}

// Ended tweens give their slots back, in order (creation order stays).
void TweenSystem::Sweep() {
  size_t kept = 0;
  for (uint32_t slot : order_) {
    detail::TweenRecord& r = Slot(slot);
    if (r.alive) {
      order_[kept++] = slot;
      continue;
    }
    if (r.path) freePaths_.push_back(r.path - 1);
    r = detail::TweenRecord{};  // lets go of the accessors and the completion
    freeSlots_.push_back(slot);
  }
  order_.resize(kept);
}

void TweenSystem::Advance(detail::TweenRecord& r, int64_t dt) {
  Object* target = r.target.Get();
  if (r.hasTarget && !target) {
    Drop(r);  // the target was destroyed: end silently
    return;
  }
  r.elapsed += dt;
  if (r.elapsed < r.delay) return;
  try {
    if (!r.started) {
      r.started = true;
      Capture(r, target);
    }
    const int64_t play = r.elapsed - r.delay;
    bool finished = false;
    bool forward = true;
    float t = 1;
    if (r.duration <= 0) {
      finished = true;
      const int last = r.loops < 0 ? 0 : r.loops - 1;
      forward = r.loopType == LoopType::Restart || last % 2 == 0;
    } else {
      int64_t iteration = play / r.duration;
      int64_t within = play % r.duration;
      if (r.loops >= 0 && iteration >= r.loops) {
        finished = true;
        iteration = r.loops - 1;
        within = r.duration;
      }
      t = static_cast<float>(static_cast<double>(within) / static_cast<double>(r.duration));
      forward = r.loopType == LoopType::Restart || iteration % 2 == 0;
    }
    // Going back plays the forward curve backwards.
    Apply(r, target, EaseValue(r.ease, forward ? t : 1 - t));
    if (finished) {
      Drop(r);
      if (r.onComplete) completions_.emplace_back(r.id, std::move(r.onComplete));
    }
  } catch (const std::exception& e) {
    Log::ErrorF("Tween ", r.id, " ended: its accessor threw: ", e.what());
    Drop(r);
  } catch (...) {
    Log::ErrorF("Tween ", r.id, " ended: its accessor threw");
    Drop(r);
  }
}

void TweenSystem::Capture(detail::TweenRecord& r, Object* target) {
  using detail::TweenKind;
  Transform* tr = r.kind == TweenKind::Accessor ? nullptr : static_cast<Transform*>(target);
  switch (r.kind) {
    case TweenKind::Position:
      r.from = Vector4(tr->position(), 0);
      break;
    case TweenKind::LocalPosition:
    case TweenKind::PunchPosition:
      r.from = Vector4(tr->localPosition(), 0);
      break;
    case TweenKind::Scale:
    case TweenKind::PunchScale:
      r.from = Vector4(tr->localScale(), 0);
      break;
    case TweenKind::Rotation:
      r.qFrom = tr->rotation();
      r.qTo = Near(r.qFrom, r.qTo);
      break;
    case TweenKind::LocalRotation:
      r.qFrom = tr->localRotation();
      r.qTo = Near(r.qFrom, r.qTo);
      break;
    case TweenKind::PunchRotation:
      r.qFrom = tr->localRotation();
      break;
    case TweenKind::LocalEuler: {
      const Vector3 from = tr->localEulerAngles();
      r.from = Vector4(from, 0);
      for (int i = 0; i < 3; ++i) r.to[i] = from[i] + math::DeltaAngle(from[i], r.to[i]);
      break;
    }
    case TweenKind::Path:
      break;  // absolute nodes
    case TweenKind::Accessor:
      r.from = Read(r.accessors);
      break;
  }
}

void TweenSystem::Apply(detail::TweenRecord& r, Object* target, float e) {
  using detail::TweenKind;
  Transform* tr = r.kind == TweenKind::Accessor ? nullptr : static_cast<Transform*>(target);
  switch (r.kind) {
    case TweenKind::Position:
      tr->position(Mix3(r.from, r.to, e));
      break;
    case TweenKind::LocalPosition:
      tr->localPosition(Mix3(r.from, r.to, e));
      break;
    case TweenKind::Scale:
      tr->localScale(Mix3(r.from, r.to, e));
      break;
    case TweenKind::Rotation:
      tr->rotation(Slerp(r.qFrom, r.qTo, e));
      break;
    case TweenKind::LocalRotation:
      tr->localRotation(Slerp(r.qFrom, r.qTo, e));
      break;
    case TweenKind::LocalEuler:
      tr->localEulerAngles(Mix3(r.from, r.to, e));
      break;
    case TweenKind::PunchPosition:
      tr->localPosition(Vector3(r.from) + Vector3(r.to) * PunchCurve(e, r.oscillations, r.elasticity));
      break;
    case TweenKind::PunchScale:
      tr->localScale(Vector3(r.from) + Vector3(r.to) * PunchCurve(e, r.oscillations, r.elasticity));
      break;
    case TweenKind::PunchRotation:
      tr->localRotation(r.qFrom * math::Euler(Vector3(r.to) * PunchCurve(e, r.oscillations, r.elasticity)));
      break;
    case TweenKind::Path:
      tr->position(paths_[r.path - 1].At(e));
      break;
    case TweenKind::Accessor:
      Write(r.accessors, Mix(r.from, r.to, e));
      break;
  }
}

// --- Handle ----------------------------------------------------------------------

namespace {
detail::TweenRecord* Resolve(uint64_t id) {
  if (id == 0) return nullptr;
  Engine* e = Engine::Current();
  TweenSystem* s = e ? e->FindSystem<TweenSystem>() : nullptr;
  return s ? s->Find(id) : nullptr;
}
}  // namespace

Tween Tween::Delay(float seconds) const {
  if (detail::TweenRecord* r = Resolve(id_); r && !r->started) {
    if (std::isnan(seconds)) Log::Warning("Tween.Delay: the delay is not a number; using 0");
    r->delay = ToMicros(seconds);
  }
  return *this;
}

Tween Tween::Ease(mf::Ease ease) const {
  if (detail::TweenRecord* r = Resolve(id_)) r->ease = ease;
  return *this;
}

Tween Tween::Loops(int count, LoopType type) const {
  if (detail::TweenRecord* r = Resolve(id_)) {
    r->loops = count < 0 ? -1 : std::max(1, count);
    r->loopType = type;
  }
  return *this;
}

Tween Tween::OnComplete(std::function<void()> fn) const {
  if (detail::TweenRecord* r = Resolve(id_)) r->onComplete = std::move(fn);
  return *this;
}

void Tween::Kill() const {
  if (id_ == 0) return;
  if (Engine* e = Engine::Current())
    if (TweenSystem* s = e->FindSystem<TweenSystem>()) s->Kill(*this);
}

bool Tween::IsActive() const { return Resolve(id_) != nullptr; }

}  // namespace mf
