#include "levels/Loading.h"

#include "platform/content/SceneManager.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Graphic.h"

using namespace mf;

void Loading::LoadTheGame(void*) {
  // The game scene is loaded once, however often this is asked for.
  if (started_) return;
  started_ = true;
  StartCoroutine(LoadingRoutine());
}

Coroutine Loading::LoadingRoutine() {
  co_await WaitForSeconds(delayTimer);
  AsyncOperation op = SceneManager::Get().LoadSceneAsync(sceneNumber);
  // A refused load has been logged by the scene manager; nothing to wait for.
  while (!op.isDone()) {
    if (progressBar) progressBar->fillAmount(op.progress());
    co_await NextFrame();
  }
}

void RegisterLoadingTypes() {
  TypeRegistry::Instance()
      .Component<Loading>("Loading")
      .Field("delayTimer", &Loading::delayTimer)
      .Field("sceneNumber", &Loading::sceneNumber)
      .Field("progressBar", &Loading::progressBar);
}
