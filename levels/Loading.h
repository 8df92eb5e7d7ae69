#pragma once
// The loading scene: waits a moment, then loads the game scene in the background.
#include "platform/content/SceneManager.h"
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
  mf::Ref<mf::Image> progressBar;  // fills over the wait and the load (may be none)

  // Share of the bar the wait fills; the load fills the rest. The wait is
  // most of what the player sits through, so the bar moves from the start.
  static constexpr float kWaitShare = 0.8f;

  void Start() override { LoadTheGame(nullptr); }
  void Update() override;
  void LoadTheGame(void* obj);
  mf::Coroutine LoadingRoutine();
  bool started() const { return started_; }

 private:
  bool started_ = false;
  float waited_ = 0;  // seconds of the wait gone
  mf::AsyncOperation load_;
};

void RegisterLoadingTypes();
