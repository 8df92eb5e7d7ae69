/*
 * Shows a locked or an unlocked object by comparing GameMaster::level with levelToOpen at each
 * enable, and on the exact level swaps one for the other after a delay.
 */
#include "ui/UnlockOnLevel.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/render/Renderer.h"
#include "platform/sched/Coroutine.h"
#include "progress/GameMaster.h"

using namespace mf;

namespace {
void Show(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

void UnlockOnLevel::OnEnable() {
  Show(unlockObj, false);
  Show(lockObj, false);
  // With levelToOpen 5, level 4 shows the lock captioned "Level 5", level 5 shows the lock and
  // opens it after timeToOpen seconds, and level 6 shows the unlocked object at once.
  const int level = GameMaster::level;
  if (level == levelToOpen) {
    Show(lockObj, true);
    StartCoroutine(OpenAnim());
  } else if (level > levelToOpen) {
    Show(unlockObj, true);
  } else {
    Show(lockObj, true);
    if (TextMesh* t = txt.Get()) t->text("Level " + std::to_string(levelToOpen));
  }
}

Coroutine UnlockOnLevel::OpenAnim() {
  co_await WaitForSeconds(timeToOpen);
  // Shown before the lock is hidden, so there is no moment with neither.
  Show(unlockObj, true);
  Show(lockObj, false);
}

void RegisterUnlockOnLevelTypes() {
  TypeRegistry::Instance()
      .Component<UnlockOnLevel>("UnlockOnLevel")
      .Field("levelToOpen", &UnlockOnLevel::levelToOpen)
      .Field("txt", &UnlockOnLevel::txt)
      .Field("lockObj", &UnlockOnLevel::lockObj)
      .Field("unlockObj", &UnlockOnLevel::unlockObj)
      .Field("timeToOpen", &UnlockOnLevel::timeToOpen);
}
