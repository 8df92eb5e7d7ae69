#pragma once
#include "world/EnemyScript.h"

// Stands where it was put, turns to the player and spits a projectile every
// 4 s while the player is within 12 units.
class SpiderEnemy : public EnemyScript {
 public:
  mf::TemplateRef projectile;
  mf::Ref<mf::Transform> shootPos;  // muzzle: position and rotation of each projectile

  static constexpr float kRange = 12;        // metres
  static constexpr float kShootSeconds = 4;  // between two projectiles

  void EnemyAct() override;
};

void RegisterSpiderEnemyTypes();
