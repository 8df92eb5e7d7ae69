#include "world/HelperScript.h"

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"

using namespace mf;

void HelperScript::OnOpen(bool _withReward) {
  NavMeshAgent* a = agent.Get();
  if (!_withReward) {
    if (a) a->gameObject()->SetActive(false);
    return;
  }
  if (Animator* an = anim.Get()) {
    an->Play("idle");
    an->SetFloat("speed", 1);
  }
  if (a) {
    LevelController* lc = LevelController::_instance;
    LevelScript* level = lc ? lc->currentLevel.Get() : nullptr;
    if (Transform* base = level ? level->diePosition.Get() : nullptr) a->SetDestination(base->position());
    Destroy(a->gameObject(), kLeaveSeconds);
  }
  Spill();
}

void RegisterHelperTypes() {
  auto helper = TypeRegistry::Instance().Component<HelperScript>("HelperScript");
  TimedOpeningFields(helper).Field("agent", &HelperScript::agent).Field("anim", &HelperScript::anim);
}
