#pragma once
// The player character. For now only the members the level flow, the economy
// and the effects call; movement, shooting, health and fuel come later.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

class PlayerTouchMovement;
class EnemyScript;

class PlayerController : public mf::Behaviour {
 public:
  mf::Ref<PlayerTouchMovement> touchMgmt;
  mf::Ref<EnemyScript> currentEnemy;
  int health = 100;
  int fuelCollectAmount = 0;

  // Equips the gun of holder `_holderNum` / re-equips the current gun.
  void SetGun(int _holderNum);
  void SetGun();
  void SetHealth();
  void RemoveCurrentEnemy();
  // Points the guide arrow at a world position.
  void Guide(const mf::Vector3& _pos);
  void AddFuel(int _amount);
};

void RegisterPlayerControllerTypes();
