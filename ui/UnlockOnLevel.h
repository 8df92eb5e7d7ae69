#pragma once
// A scene object that opens at a level: locked with "Level N" before it, the
// opening played on it, open after. Decided afresh at every enable.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"

namespace mf {
class GameObject;
class TextMesh;
}  // namespace mf

class UnlockOnLevel : public mf::Behaviour {
 public:
  int levelToOpen = 0;
  mf::Ref<mf::TextMesh> txt;
  mf::Ref<mf::GameObject> lockObj;
  mf::Ref<mf::GameObject> unlockObj;
  float timeToOpen = 3;  // seconds after enabling, on the opening level

  void OnEnable() override;
  mf::Coroutine OpenAnim();
};

void RegisterUnlockOnLevelTypes();
