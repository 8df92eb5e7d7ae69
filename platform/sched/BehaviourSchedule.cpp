// Behaviour's coroutine and delayed-call methods, served by the Scheduler.
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/sched/Scheduler.h"

namespace mf {

namespace {
Scheduler* SchedulerOf(const Behaviour& b, const char* what) {
  GameObject* go = b.gameObject();
  if (!go) {
    Log::ErrorF(what, ": the behaviour is not on an object");
    return nullptr;
  }
  return &go->engine().GetSystem<Scheduler>();
}
}  // namespace

CoroutineId Behaviour::StartCoroutine(Coroutine&& routine) {
  Scheduler* s = SchedulerOf(*this, "StartCoroutine");
  return s ? s->Start(*this, std::move(routine)) : 0;
}

void Behaviour::StopCoroutine(CoroutineId id) {
  if (id == 0) return;
  if (Scheduler* s = SchedulerOf(*this, "StopCoroutine")) s->Stop(*this, id);
}

void Behaviour::StopAllCoroutines() {
  if (Scheduler* s = SchedulerOf(*this, "StopAllCoroutines")) s->StopAll(*this);
}

void Behaviour::Invoke(std::function<void()> fn, float delay) {
  if (Scheduler* s = SchedulerOf(*this, "Invoke")) s->Invoke(*this, std::move(fn), delay);
}

void Behaviour::InvokeRepeating(std::function<void()> fn, float delay, float repeatRate) {
  Scheduler* s = SchedulerOf(*this, "InvokeRepeating");
  if (!s) return;
  if (!(repeatRate > 0)) {
    Log::ErrorF("InvokeRepeating on '", gameObject()->name, "': the repeat rate must be above 0 (got ", repeatRate,
                "); calling once");
    repeatRate = 0;
  }
  s->Invoke(*this, std::move(fn), delay, repeatRate);
}

void Behaviour::CancelInvoke() {
  if (Scheduler* s = SchedulerOf(*this, "CancelInvoke")) s->CancelInvoke(*this);
}

}  // namespace mf
