#include "levels/Loading.h"

#include <algorithm>

#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"

using namespace mf;

void Loading::LoadTheGame(void*) {
  // The game scene is loaded once, however often this is asked for.
  if (started_) return;
  started_ = true;
  StartCoroutine(LoadingRoutine());
}

void Loading::Update() {
  if (!started_) return;
  float fill;
  if (load_.valid()) {
    fill = kWaitShare + (1 - kWaitShare) * load_.progress();
  } else {
    waited_ += Time::deltaTime;
    fill = delayTimer > 0 ? kWaitShare * std::min(waited_ / delayTimer, 1.f) : kWaitShare;
  }
  if (progressBar) progressBar->fillAmount(fill);
}

Coroutine Loading::LoadingRoutine() {
  co_await WaitForSeconds(delayTimer);
  load_ = SceneManager::Get().LoadSceneAsync(sceneNumber);
  // A refused load has been logged by the scene manager; nothing to wait for.
  while (!load_.isDone()) co_await NextFrame();
}

void RegisterLoadingTypes() {
  TypeRegistry::Instance()
      .Component<Loading>("Loading")
      .Field("delayTimer", &Loading::delayTimer)
      .Field("sceneNumber", &Loading::sceneNumber)
      .Field("progressBar", &Loading::progressBar);
}
