#include "platform/sched/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace mf {

namespace {

// Whole microseconds: equal delays give exactly equal due times, and a double
// of seconds would not survive hours of play either.
int64_t ToMicros(double seconds) {
  if (!(seconds > 0)) return 0;
  constexpr double kMax = 1e9;  // ~31 years: "never", without overflow
  return std::llround(std::min(seconds, kMax) * 1e6);
}

float CheckedSeconds(float seconds, const char* what) {
  if (std::isnan(seconds)) {
    Log::WarningF(what, ": the time is not a number; using 0");
    return 0;
  }
  return seconds;
}

// Heap order: the earliest due on top, equal due times first in, first out.
bool Later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }

// The entry of `id` or where it would go, in an index sorted by id.
template <class Index>
auto LowerById(Index& index, CoroutineId id) {
  return std::lower_bound(index.begin(), index.end(), id, [](const auto& e, CoroutineId v) { return e.id < v; });
}

std::string OwnerName(const Ref<Behaviour>& owner) {
  Behaviour* b = owner.Get();
  return b && b->gameObject() ? b->gameObject()->name : std::string("<destroyed>");
}

}  // namespace

bool detail::Suspend(Coroutine::Handle h, WaitKind kind, float seconds, std::function<bool()> until) {
  Routine* r = h.promise().routine;
  if (!r || !r->scheduler) return false;
  r->scheduler->Suspend(*r, h, kind, seconds, std::move(until));
  return true;
}

Scheduler::Scheduler(Engine& engine) : engine_(engine), syncedFrame_(engine.FrameCount()) {
  // Room for a busy level from the start: growing these is the only
  // allocation left to waits and calls.
  constexpr size_t kRoom = 64;
  routines_.reserve(kRoom);
  freeRoutines_.reserve(kRoom);
  byId_.reserve(kRoom);
  byObject_.reserve(kRoom);
  calls_.reserve(kRoom);
  freeCalls_.reserve(kRoom);
  heap_.reserve(kRoom);
  deferred_.reserve(kRoom);
  polled_.reserve(kRoom);
  endOfFrame_.reserve(kRoom);
}

Scheduler::~Scheduler() {
  // Frame destructors may call back in: empty the tables before freeing.
  auto routines = std::move(routines_);
  routines_.clear();
  freeRoutines_.clear();
  byId_.clear();
  byObject_.clear();
  calls_.clear();
  freeCalls_.clear();
  liveCalls_ = 0;
  routines.clear();
}

void Scheduler::SyncClock() {
  const uint64_t frame = engine_.FrameCount();
  if (frame == syncedFrame_) return;
  syncedFrame_ = frame;
  // Inside a fixed step Time::deltaTime holds the step, not the frame.
  const float scaled = Time::inFixedTimeStep ? Time::unscaledDeltaTime * Time::timeScale : Time::deltaTime;
  now_ += ToMicros(scaled);
  unscaledNow_ += ToMicros(Time::unscaledDeltaTime);
}

uint64_t Scheduler::MinFrameForNewWait() const { return inPass_ ? engine_.FrameCount() + 1 : 0; }

void Scheduler::PushHeap(const TimedKey& key) {
  heap_.push_back(key);
  std::push_heap(heap_.begin(), heap_.end(), [](const TimedKey& a, const TimedKey& b) { return Later(a, b); });
}

void Scheduler::PushTimed(const TimedKey& key, uint64_t minFrame) {
  if (minFrame > engine_.FrameCount()) deferred_.push_back({key, minFrame});
  else PushHeap(key);
}

detail::Routine* Scheduler::Find(CoroutineId id) const {
  auto it = LowerById(byId_, id);
  return it == byId_.end() || it->id != id ? nullptr : routines_[it->slot].get();
}

template <class Which>
void Scheduler::KillOfObject(uint64_t objectId, Which which) {
  const CoroutineId started = nextId_;  // ids from here on were started while stopping
  CoroutineId after = 0;
  for (;;) {
    // Looked up afresh each time: stopping one edits the index.
    auto it = std::lower_bound(byObject_.begin(), byObject_.end(), ByObject{objectId, after + 1});
    if (it == byObject_.end() || it->objectId != objectId || it->id >= started) return;
    after = it->id;
    if (detail::Routine* r = Find(after); r && which(*r)) Kill(*r);
  }
}

// --- Coroutines ----------------------------------------------------------------

CoroutineId Scheduler::Start(Behaviour& owner, Coroutine&& routine) {
  GameObject* go = owner.gameObject();
  if (!routine) {
    Log::ErrorF("StartCoroutine on '", go ? go->name : std::string("<detached>"),
                "': the coroutine is empty (already started or moved from)");
    return 0;
  }
  if (!go || !go->activeInHierarchy()) {
    Log::ErrorF("StartCoroutine: '", go ? go->name : std::string("<detached>"),
                "' is inactive; the coroutine was not started");
    return 0;
  }
  SyncClock();
  uint32_t slot;
  if (!freeRoutines_.empty()) {
    slot = freeRoutines_.back();
    freeRoutines_.pop_back();
  } else {
    slot = static_cast<uint32_t>(routines_.size());
    routines_.push_back(std::make_unique<detail::Routine>());
  }
  detail::Routine& r = *routines_[slot];
  r.id = nextId_++;
  r.scheduler = this;
  r.owner = Ref<Behaviour>(&owner);
  r.objectId = go->InstanceId();
  r.root = routine.Release();
  r.root.promise().routine = &r;
  const CoroutineId id = r.id;
  byId_.push_back({id, slot});
  const ByObject entry{r.objectId, id};
  byObject_.insert(std::upper_bound(byObject_.begin(), byObject_.end(), entry), entry);
  Resume(r);
  return id;
}

void Scheduler::Resume(detail::Routine& r) {
  const CoroutineId id = r.id;
  std::coroutine_handle<> at = r.leaf ? r.leaf : std::coroutine_handle<>(r.root);
  r.leaf = {};
  r.wait = detail::WaitKind::None;
  r.until = nullptr;
  r.waitSeq = 0;
  ++r.running;
  at.resume();  // never throws: the promise keeps what the body threw
  --r.running;
  // `r` is still alive: a routine on the call stack is only marked when stopped.
  if (r.root.done()) {
    ReportException(r);
    Finish(id);
    return;
  }
  if (r.stopped) {
    if (r.running == 0) Finish(id);
    return;
  }
  if (r.wait == detail::WaitKind::None) {
    Log::ErrorF("Coroutine ", id, " of '", OwnerName(r.owner), "' suspended on nothing the scheduler knows; stopped");
    Kill(r);
  }
}

void Scheduler::Suspend(detail::Routine& r, std::coroutine_handle<> at, detail::WaitKind kind, float seconds,
                        std::function<bool()> until) {
  using detail::WaitKind;
  SyncClock();
  r.leaf = at;
  r.wait = kind;
  r.waitSeq = nextSeq_++;
  const uint64_t frame = engine_.FrameCount();
  switch (kind) {
    case WaitKind::Seconds:
      r.due = now_ + ToMicros(CheckedSeconds(seconds, "WaitForSeconds"));
      PushTimed({r.due, r.waitSeq, r.id, false}, MinFrameForNewWait());
      break;
    case WaitKind::NextFrame:
      r.due = now_;
      PushTimed({r.due, r.waitSeq, r.id, false}, frame + 1);
      break;
    case WaitKind::Realtime:
      r.due = unscaledNow_ + ToMicros(CheckedSeconds(seconds, "WaitForSecondsRealtime"));
      polled_.push_back({r.id, r.waitSeq, MinFrameForNewWait()});
      break;
    case WaitKind::Until:
      if (!until) {
        Log::ErrorF("WaitUntil in a coroutine of '", OwnerName(r.owner), "': no predicate; going on at the next check");
        until = [] { return true; };
      }
      r.until = std::move(until);
      polled_.push_back({r.id, r.waitSeq, MinFrameForNewWait()});
      break;
    case WaitKind::EndOfFrame:
      endOfFrame_.push_back({r.id, r.waitSeq, (inEndPass_ || !engine_.InFrame()) ? frame + 1 : frame});
      break;
    case WaitKind::None:
      break;
  }
}

void Scheduler::Kill(detail::Routine& r) {
  if (r.stopped) return;
  r.stopped = true;
  if (r.running == 0) Finish(r.id);
}

void Scheduler::Finish(CoroutineId id) {
  auto it = LowerById(byId_, id);
  if (it == byId_.end() || it->id != id) return;
  const uint32_t slot = it->slot;
  byId_.erase(it);
  detail::Routine& r = *routines_[slot];
  auto byObject = std::lower_bound(byObject_.begin(), byObject_.end(), ByObject{r.objectId, id});
  if (byObject != byObject_.end() && byObject->id == id) byObject_.erase(byObject);
  // Frees the frames (their destructors may call back in, and no longer find
  // this one); queue entries left behind are skipped.
  if (Coroutine::Handle root = std::exchange(r.root, {})) root.destroy();
  r.until = nullptr;
  r.owner = {};
  r.leaf = {};
  r.wait = detail::WaitKind::None;
  r.id = r.objectId = r.waitSeq = 0;
  r.due = 0;
  r.running = 0;
  r.stopped = false;
  freeRoutines_.push_back(slot);
}

void Scheduler::ReportException(const detail::Routine& r) const {
  std::exception_ptr ex = r.root.promise().exception;
  if (!ex) return;
  try {
    std::rethrow_exception(ex);
  } catch (const std::exception& e) {
    Log::ErrorF("Coroutine ", r.id, " of '", OwnerName(r.owner), "' ended by an exception: ", e.what());
  } catch (...) {
    Log::ErrorF("Coroutine ", r.id, " of '", OwnerName(r.owner), "' ended by an exception");
  }
}

void Scheduler::Stop(Behaviour& owner, CoroutineId id) {
  detail::Routine* r = Find(id);
  if (!r) return;  // finished already, or never started: nothing to do
  if (r->owner.Get() != &owner) {
    Log::WarningF("StopCoroutine on '", owner.gameObject() ? owner.gameObject()->name : "?", "': coroutine ", id,
                  " belongs to another behaviour; left running");
    return;
  }
  Kill(*r);
}

void Scheduler::StopAll(Behaviour& owner) {
  GameObject* go = owner.gameObject();
  if (!go) return;
  KillOfObject(go->InstanceId(), [&owner](const detail::Routine& r) { return r.owner.Get() == &owner; });
}

bool Scheduler::IsRunning(CoroutineId id) const {
  const detail::Routine* r = Find(id);
  return r && !r->stopped;
}

// --- Delayed calls ---------------------------------------------------------------

void Scheduler::Invoke(Behaviour& owner, std::function<void()> fn, float delay, float repeatRate) {
  if (!fn) {
    Log::ErrorF("Invoke on '", owner.gameObject() ? owner.gameObject()->name : "?", "': no function to call");
    return;
  }
  SyncClock();
  ++nextId_;  // calls once took ids from the coroutines' counter: coroutine ids stay as they were
  uint32_t slot;
  if (!freeCalls_.empty()) {
    slot = freeCalls_.back();
    freeCalls_.pop_back();
  } else {
    slot = static_cast<uint32_t>(calls_.size());
    calls_.emplace_back();
  }
  DelayedCall& c = calls_[slot];
  c.owner = Ref<Behaviour>(&owner);
  c.ownerId = owner.InstanceId();
  c.fn = std::move(fn);
  c.due = now_ + ToMicros(CheckedSeconds(delay, "Invoke"));
  c.repeat = 0;
  if (repeatRate > 0) {
    // A period below a millisecond would only make a long frame catch up forever.
    constexpr int64_t kMinRepeat = 1000;
    c.repeat = std::max(kMinRepeat, ToMicros(repeatRate));
  }
  c.seq = nextSeq_++;
  ++liveCalls_;
  PushTimed({c.due, c.seq, slot, true}, MinFrameForNewWait());
}

void Scheduler::CancelInvoke(Behaviour& owner) { CancelCallsOf(owner.InstanceId()); }

void Scheduler::EraseCall(uint32_t slot) {
  DelayedCall& c = calls_[slot];
  if (c.seq == 0) return;
  c.owner = {};
  c.fn = nullptr;
  c.seq = 0;
  --liveCalls_;
  freeCalls_.push_back(slot);
}

void Scheduler::CancelCallsOf(uint64_t ownerId) {
  if (liveCalls_ == 0) return;
  for (uint32_t slot = 0; slot < calls_.size(); ++slot)
    if (calls_[slot].seq != 0 && calls_[slot].ownerId == ownerId) EraseCall(slot);
}

void Scheduler::RunCall(const TimedKey& key) {
  const auto slot = static_cast<uint32_t>(key.id);
  if (slot >= calls_.size() || calls_[slot].seq != key.seq) return;
  DelayedCall& c = calls_[slot];
  if (!c.owner) {
    EraseCall(slot);
    return;
  }
  if (Behaviour* b = c.owner.Get(); b && b->gameObject()) callName_.assign(b->gameObject()->name);
  else callName_.assign("<destroyed>");
  // Out of the slot while it runs: the call may cancel itself, and calls it
  // makes may grow calls_.
  std::function<void()> fn = std::move(c.fn);
  uint64_t repeatSeq = 0;
  if (c.repeat > 0) {
    c.due += c.repeat;  // from the due time, not from now: no drift
    c.seq = repeatSeq = nextSeq_++;
    PushHeap({c.due, c.seq, slot, true});  // a late frame catches up in this pass
  } else {
    EraseCall(slot);
  }
  try {
    fn();
  } catch (const std::exception& e) {
    Log::ErrorF("Delayed call of '", callName_, "' threw: ", e.what());
  } catch (...) {
    Log::ErrorF("Delayed call of '", callName_, "' threw");
  }
  // A repeating call not cancelled meanwhile takes its function back.
  if (repeatSeq != 0 && calls_[slot].seq == repeatSeq) calls_[slot].fn = std::move(fn);
}

// --- Frame -----------------------------------------------------------------------

void Scheduler::BeginFrame() { SyncClock(); }

void Scheduler::AfterUpdate() {
  SyncClock();
  const uint64_t frame = engine_.FrameCount();
  inPass_ = true;
  if (!deferred_.empty()) {
    // Compacted in place: the kept buffer serves every frame.
    size_t later = 0;
    for (const Deferred& d : deferred_) {
      if (d.minFrame <= frame) PushHeap(d.key);
      else deferred_[later++] = d;
    }
    deferred_.resize(later);
  }
  while (!heap_.empty() && heap_.front().due <= now_) {
    std::pop_heap(heap_.begin(), heap_.end(), [](const TimedKey& a, const TimedKey& b) { return Later(a, b); });
    const TimedKey key = heap_.back();
    heap_.pop_back();
    if (key.isCall) {
      RunCall(key);
      continue;
    }
    detail::Routine* r = Find(key.id);
    if (r && !r->stopped && r->waitSeq == key.seq) Resume(*r);
  }
  RunPolled(polled_);
  inPass_ = false;
}

void Scheduler::AfterLateUpdate() {
  if (endOfFrame_.empty()) return;
  SyncClock();
  inEndPass_ = true;
  RunPolled(endOfFrame_);
  inEndPass_ = false;
}

void Scheduler::RunPolled(std::vector<Polled>& list) {
  const uint64_t frame = engine_.FrameCount();
  const size_t count = list.size();  // waits added while we run are for later frames
  for (size_t i = 0; i < count; ++i) {
    const Polled p = list[i];  // a copy: resuming may grow the list
    if (p.id == 0 || p.minFrame > frame) continue;
    detail::Routine* r = Find(p.id);
    if (!r || r->stopped || r->waitSeq != p.seq) {
      list[i].id = 0;
      continue;
    }
    bool ready = true;
    if (r->wait == detail::WaitKind::Realtime) {
      ready = unscaledNow_ >= r->due;
    } else if (r->wait == detail::WaitKind::Until) {
      ++r->running;  // the predicate may deactivate the owner: keep the frame until it returns
      try {
        ready = r->until();
      } catch (const std::exception& e) {
        Log::ErrorF("Coroutine ", r->id, " of '", OwnerName(r->owner), "' ended: its WaitUntil threw: ", e.what());
        r->stopped = true;
      } catch (...) {
        Log::ErrorF("Coroutine ", r->id, " of '", OwnerName(r->owner), "' ended: its WaitUntil threw");
        r->stopped = true;
      }
      --r->running;
      if (r->stopped) {
        list[i].id = 0;
        if (r->running == 0) Finish(r->id);
        continue;
      }
    }
    if (!ready) continue;
    list[i].id = 0;
    Resume(*r);
  }
  std::erase_if(list, [](const Polled& p) { return p.id == 0; });
}

// --- Ownership -------------------------------------------------------------------

void Scheduler::OnActivationChanged(GameObject& go, bool active) {
  if (active || byObject_.empty()) return;
  KillOfObject(go.InstanceId(), [](const detail::Routine&) { return true; });
}

void Scheduler::OnComponentDestroyed(Component& c) {
  CancelCallsOf(c.InstanceId());
  if (byObject_.empty() || !c.gameObject()) return;
  KillOfObject(c.gameObject()->InstanceId(), [&c](const detail::Routine& r) {
    return r.owner.Index() == c.HandleIndex() && r.owner.Generation() == c.HandleGeneration();
  });
}

}  // namespace mf
