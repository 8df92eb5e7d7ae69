#include "player/TowerScript.h"

#include <algorithm>

#include "game/Saturate.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"
#include "player/ZombieDetector.h"
#include "progress/GameMaster.h"
#include "world/EnemyScript.h"

using namespace mf;

void TowerScript::OnTriggerEnter(Collider& other) {
  EnemyScript* zombie = EnemyOf(other);
  if (!zombie || std::find(enemies.begin(), enemies.end(), Ref<EnemyScript>(zombie)) != enemies.end()) return;
  // Room for a crowd at once, so zombies walking in later take nothing from the heap.
  if (enemies.capacity() == 0) enemies.reserve(kExpectedCrowd);
  enemies.emplace_back(zombie);
}

void TowerScript::OnTriggerExit(Collider& other) {
  EnemyScript* zombie = EnemyOf(other);
  if (!zombie) return;
  // A zombie killed here is off the list already but may still be the target.
  if (currentEnemy.Get() == zombie) currentEnemy.Reset();
  std::erase(enemies, Ref<EnemyScript>(zombie));
}

void TowerScript::Update() {
  if (!enemies.empty() && !currentEnemy) {
    for (size_t i = enemies.size(); i-- > 0;)
      if (!enemies[i]) enemies.erase(enemies.begin() + static_cast<std::ptrdiff_t>(i));
    if (!enemies.empty()) currentEnemy = enemies.front();
  }
  EnemyScript* target = currentEnemy.Get();
  if (!target) return;

  tmpTimer += Time::deltaTime;
  if (tmpTimer >= kShotInterval) {
    tmpTimer = 0;
    if (ParticleSystem* p = shootParticle.Get()) p->Play(true);
    // A zombie the tower killed stays its target until it leaves or goes.
    if (target->GetHit(SaturatingMul(GameMaster::level, kDamagePerLevel), Vector3(0)))
      std::erase(enemies, Ref<EnemyScript>(target));
    if (Animator* a = anim.Get()) a->Play("shoot", 0, -1);
  }
  if (Transform* s = soldier.Get()) {
    s->LookAt(target->transform()->position());
    Vector3 e = s->localEulerAngles();
    s->localEulerAngles({0, e.y, e.z});
  }
}

void RegisterTowerScriptTypes() {
  TypeRegistry::Instance()
      .Component<TowerScript>("TowerScript")
      .Field("soldier", &TowerScript::soldier)
      .Field("anim", &TowerScript::anim)
      .Field("shootParticle", &TowerScript::shootParticle);
}
