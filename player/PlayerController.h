#pragma once
// The player character's logic: the zombies in reach and the target, firing,
// health, death, the back-pack tank and the guide arrow. Movement itself is
// PlayerTouchMovement.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class Transform;
}

class PlayerTouchMovement;
class EnemyScript;
class GunScript;

class PlayerController : public mf::Behaviour {
 public:
  mf::Ref<PlayerTouchMovement> touchMgmt;
  std::vector<mf::Ref<EnemyScript>> enemies;  // in reach, in order of entry
  mf::Ref<EnemyScript> currentEnemy;
  std::vector<mf::Ref<GunScript>> currentGun;
  float health = 100;
  int fuelCollectAmount = 0;

  // Reach-sphere calls (a zombie entering: SetCurrentEnemy, then AddEnemy).
  void AddEnemy(EnemyScript* _enemy);
  void SetCurrentEnemy(EnemyScript* _enemy);
  void RemoveEnemy(EnemyScript* _enemy);
  void RemoveCurrentEnemy();
  // Equips the gun of holder `_holderNum` / re-equips the current gun.
  void SetGun(int _holderNum);
  void SetGun();
  void SetHealth();
  void GetHit(int _amount);
  // Puts fuel into the tank; false when the tank was already full.
  bool AddFuel(int _amount);
  // Takes fuel out; false when there is not enough.
  bool SpendFuel(int _amount);
  // Points the guide arrow at a world position.
  void Guide(const mf::Vector3& _pos);
  void JumpTo(mf::Transform* _endPos, float _jumpHeight);
  void SetDirection(mf::Transform* _target);
  void SetDirection(const mf::Vector3& _eulerAngles);
  void StartWorking();
  void StopWorking();
};

void RegisterPlayerControllerTypes();
