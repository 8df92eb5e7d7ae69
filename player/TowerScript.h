#pragma once
// A defence tower: shoots, once a second, the first zombie that came into its
// trigger volume, for as long as that zombie stays there. Damage grows with
// the level number.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Animator;
class Collider;
class ParticleSystem;
class Transform;
}  // namespace mf

class EnemyScript;

class TowerScript : public mf::Behaviour {
 public:
  mf::Ref<mf::Transform> soldier;  // turns toward the target
  mf::Ref<mf::Animator> anim;
  mf::Ref<mf::ParticleSystem> shootParticle;
  std::vector<mf::Ref<EnemyScript>> enemies;  // in the volume, in order of entry
  static constexpr size_t kExpectedCrowd = 32;
  mf::Ref<EnemyScript> currentEnemy;

  static constexpr float kShotInterval = 1;  // seconds
  static constexpr int kDamagePerLevel = 5;

  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerExit(mf::Collider& other) override;
  void Update() override;

 private:
  float tmpTimer = 0;  // seconds since the last shot
};

void RegisterTowerScriptTypes();
