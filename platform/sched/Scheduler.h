#pragma once
// The scheduler: runs the coroutines and delayed calls of behaviours.
//
// Game code uses it through Behaviour (StartCoroutine, StopCoroutine,
// StopAllCoroutines, Invoke, InvokeRepeating, CancelInvoke). Rules:
// - A coroutine belongs to its behaviour and stops (its frame freed, never
//   resumed again) when the behaviour's object is deactivated or destroyed, or
//   the behaviour is destroyed. A coroutine that deactivates its own object
//   runs on to its next co_await and is freed there.
// - Delayed calls run on scaled time and end only with their behaviour
//   (destroyed) or CancelInvoke; deactivation does not stop them.
// - Due coroutines and calls run after Update, scaled-time ones in order of due
//   time, equal times first in, first out; then realtime waits and WaitUntil
//   checks in the order they began. Anything that starts waiting while the
//   scheduler runs is looked at next frame at the earliest.
// Times are kept in whole microseconds, so equal delays are exactly equal.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/sched/Coroutine.h"

namespace mf {

class Scheduler;

namespace detail {
struct Routine {
  Routine() = default;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (root) root.destroy();
  }

  CoroutineId id = 0;
  Scheduler* scheduler = nullptr;
  Ref<Behaviour> owner;
  uint64_t objectId = 0;          // InstanceId of the owner's object
  Coroutine::Handle root;         // owned; destroying it frees nested frames too
  std::coroutine_handle<> leaf;   // the innermost suspended frame: resumed next
  WaitKind wait = WaitKind::None;
  int64_t due = 0;                // microseconds on the wait's clock
  std::function<bool()> until;
  uint64_t waitSeq = 0;           // matches the queue entry of the current wait
  int running = 0;                // on the call stack: freeing waits until it suspends
  bool stopped = false;
};
}  // namespace detail

class Scheduler final : public EngineSystem {
 public:
  explicit Scheduler(Engine& engine);
  ~Scheduler() override;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Before the tween system: tweens started by a coroutine see the same frame.
  int Priority() const override { return SystemOrder::Scheduler; }

  // 0 when the owner's object is inactive or the coroutine is empty (logged).
  CoroutineId Start(Behaviour& owner, Coroutine&& routine);
  void Stop(Behaviour& owner, CoroutineId id);
  void StopAll(Behaviour& owner);
  bool IsRunning(CoroutineId id) const;
  size_t CoroutineCount() const { return byId_.size(); }

  // repeatRate <= 0: a single call after `delay`.
  void Invoke(Behaviour& owner, std::function<void()> fn, float delay, float repeatRate = 0);
  void CancelInvoke(Behaviour& owner);
  size_t InvokeCount() const { return liveCalls_; }

  // Scaled and unscaled clocks of the scheduler, in microseconds.
  int64_t NowMicros() const { return now_; }
  int64_t UnscaledNowMicros() const { return unscaledNow_; }

  void BeginFrame() override;
  void AfterUpdate() override;
  void AfterLateUpdate() override;
  void OnActivationChanged(GameObject& go, bool active) override;
  void OnComponentDestroyed(Component& c) override;

  // Called by the awaitables (through detail::Suspend).
  void Suspend(detail::Routine& r, std::coroutine_handle<> at, detail::WaitKind kind, float seconds,
               std::function<bool()> until);

 private:
  struct TimedKey {
    int64_t due;
    uint64_t seq;
    uint64_t id;
    bool isCall;
  };
  struct Deferred {  // a timed key that may run from frame `minFrame` on
    TimedKey key;
    uint64_t minFrame;
  };
  struct Polled {  // a realtime, WaitUntil or end-of-frame wait
    uint64_t id;
    uint64_t seq;
    uint64_t minFrame;
  };
  // A slot of calls_; seq 0 marks a free slot. Queue entries name the slot and
  // the seq they were pushed with: a stale entry (the call ran, was cancelled
  // or the slot reused) no longer matches and is skipped.
  struct DelayedCall {
    Ref<Behaviour> owner;
    uint64_t ownerId = 0;
    std::function<void()> fn;
    int64_t due = 0;
    int64_t repeat = 0;  // 0: once
    uint64_t seq = 0;
  };

  void SyncClock();
  void PushTimed(const TimedKey& key, uint64_t minFrame);
  void PushHeap(const TimedKey& key);
  detail::Routine* Find(CoroutineId id) const;
  // Stops the coroutines of an object's behaviours that `which` picks, as
  // they were when called (one started meanwhile is left alone).
  template <class Which>
  void KillOfObject(uint64_t objectId, Which which);
  void Resume(detail::Routine& r);
  void Kill(detail::Routine& r);
  void Finish(CoroutineId id);
  void ReportException(const detail::Routine& r) const;
  void RunCall(const TimedKey& key);
  void EraseCall(uint32_t slot);
  void CancelCallsOf(uint64_t ownerId);
  void RunPolled(std::vector<Polled>& list);
  uint64_t MinFrameForNewWait() const;

  Engine& engine_;
  int64_t now_ = 0;
  int64_t unscaledNow_ = 0;
  uint64_t syncedFrame_ = 0;
  uint64_t nextId_ = 1;
  uint64_t nextSeq_ = 1;
  bool inPass_ = false;     // inside AfterUpdate's run
  bool inEndPass_ = false;  // inside AfterLateUpdate's run

  // Kept records (a free list) and two sorted indexes: starting a coroutine
  // allocates nothing once they have grown. A record stays where it is while
  // its coroutine lives: the frames point at it.
  struct ById {
    CoroutineId id;
    uint32_t slot;
  };
  struct ByObject {  // ordered by object, then id (the order they were started)
    uint64_t objectId;
    CoroutineId id;
    auto operator<=>(const ByObject&) const = default;
  };
  std::vector<std::unique_ptr<detail::Routine>> routines_;
  std::vector<uint32_t> freeRoutines_;
  std::vector<ById> byId_;  // ids grow: appended in order
  std::vector<ByObject> byObject_;
  // Kept slots and a free list: a delayed call allocates nothing once they have grown.
  std::vector<DelayedCall> calls_;
  std::vector<uint32_t> freeCalls_;
  size_t liveCalls_ = 0;
  std::string callName_;  // the running call's owner, for its error line
  std::vector<TimedKey> heap_;  // min-heap on (due, seq)
  std::vector<Deferred> deferred_;
  std::vector<Polled> polled_;
  std::vector<Polled> endOfFrame_;
};

}  // namespace mf
