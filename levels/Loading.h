#pragma once
// The loading scene: waits a moment, then loads the game scene in the background.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"

namespace mf {
class Image;
}

class Loading : public mf::Behaviour {
 public:
  float delayTimer = 2;
  int sceneNumber = 1;
  mf::Ref<mf::Image> progressBar;  // fill shows the load's progress (may be none)

  void Start() override { LoadTheGame(nullptr); }
  void LoadTheGame(void* obj);
  mf::Coroutine LoadingRoutine();
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

void RegisterLoadingTypes();
