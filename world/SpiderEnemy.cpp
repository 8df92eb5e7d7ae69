#include "world/SpiderEnemy.h"

#include <cmath>

#include "platform/anim/Animation.h"
#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "player/PlayerController.h"
#include "player/Projectile.h"
#include "world/WorldLinks.h"

using namespace mf;

void SpiderEnemy::EnemyAct() {
  if (IsDead()) return;
  PlayerController* p = CurrentPlayer();
  if (!p) return;
  Vector3 target = p->transform()->position();
  if (glm::distance(transform()->position(), target) > kRange) return;

  if (anim) anim->SetFloat("speed", std::fabs(std::sin(Time::time) * 0.3f));
  transform()->LookAt(target);

  tmpHitTimer += Time::deltaTime;
  if (tmpHitTimer < kShootSeconds) return;
  tmpHitTimer = 0;
  if (anim) anim->Play("attack_00");
  if (!projectile) return;
  Transform* muzzle = shootPos ? shootPos.Get() : transform();
  if (GameObject* shot = Instantiate(projectile, muzzle->position(), muzzle->rotation())) {
    // The spit hurts the same on every level.
    if (auto* pr = shot->GetComponent<Projectile>()) pr->power = hitPower;
    Destroy(shot, Projectile::kLifeSeconds);
  }
}

void RegisterSpiderEnemyTypes() {
  TypeRegistry::Instance()
      .Component<SpiderEnemy>("SpiderEnemy")
      .Base<EnemyScript>()
      .Field("projectile", &SpiderEnemy::projectile)
      .Field("shootPos", &SpiderEnemy::shootPos);
}
