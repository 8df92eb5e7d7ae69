#include "world/EnemyScript.h"

#include <algorithm>

#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "player/HealthScript.h"

using namespace mf;

// Behaviour (wandering, chase, attack, ragdoll death) comes with the zombie
// feature; until then a hit only takes health.
void EnemyScript::HitTimer(float v) { hitTimer = v; }

bool EnemyScript::GetHit(int _amount, const Vector3& _dir) {
  if (IsDead()) return true;
  return HealthSet(_amount);
}

bool EnemyScript::HealthSet(int _amount) {
  health = std::max(0, health - std::max(0, _amount));
  if (healthBar) healthBar->Set(float(health), float(maxHealth));
  return health <= 0;
}

void EnemyScript::OnDead(const Vector3&) {}
void EnemyScript::Ragdolled(const Vector3&, bool, float) {}
void EnemyScript::HitByCar(const Vector3&, float) { health = 0; }
void EnemyScript::CallEnemyToPos(const Vector3&) {}
void EnemyScript::SetPlayer(Transform* _player) { player = _player; }
void EnemyScript::EnemyAct() {}

void RegisterEnemyScriptTypes() {
  TypeRegistry::Instance()
      .Component<EnemyScript>("EnemyScript")
      .Field("backToPos", &EnemyScript::backToPos)
      .Field("hitPos", &EnemyScript::hitPos)
      .Field("healthBar", &EnemyScript::healthBar)
      .Field("inRoad", &EnemyScript::inRoad)
      .Field("maxCollectibe", &EnemyScript::maxCollectibe)
      .Field("maxHealth", &EnemyScript::maxHealth)
      .Field("health", &EnemyScript::health)
      .Field("hitPower", &EnemyScript::hitPower);
}
