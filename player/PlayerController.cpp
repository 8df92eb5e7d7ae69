#include "player/PlayerController.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "player/GunScript.h"
#include "player/PlayerTouchMovement.h"
#include "world/EnemyScript.h"

using namespace mf;

// Movement, guns, health and fuel come with the player feature; until then
// these keep the lists and counts other classes read.
void PlayerController::AddEnemy(EnemyScript* _enemy) {
  if (_enemy && std::find(enemies.begin(), enemies.end(), Ref<EnemyScript>(_enemy)) == enemies.end())
    enemies.push_back(_enemy);
}
void PlayerController::SetCurrentEnemy(EnemyScript* _enemy) {
  if (!currentEnemy) currentEnemy = _enemy;
}
void PlayerController::RemoveEnemy(EnemyScript* _enemy) {
  std::erase(enemies, Ref<EnemyScript>(_enemy));
  if (currentEnemy.Get() == _enemy) RemoveCurrentEnemy();
}
void PlayerController::RemoveCurrentEnemy() { currentEnemy.Reset(); }
void PlayerController::SetGun(int _holderNum) { Log::InfoF("player: gun of holder ", _holderNum, " requested"); }
void PlayerController::SetGun() { Log::Info("player: re-equip of the current gun requested"); }
void PlayerController::SetHealth() { Log::InfoF("player: health bar update requested (", health, ")"); }
void PlayerController::GetHit(int _amount) { health = std::max(0.0f, health - float(_amount)); }
void PlayerController::Guide(const Vector3& _pos) {
  Log::InfoF("player: guide to (", _pos.x, ", ", _pos.y, ", ", _pos.z, ") requested");
}
bool PlayerController::AddFuel(int _amount) {
  Log::InfoF("player: ", _amount, " fuel offered");
  return true;
}
bool PlayerController::SpendFuel(int _amount) {
  if (_amount > fuelCollectAmount) return false;
  fuelCollectAmount -= _amount;
  return true;
}
void PlayerController::JumpTo(Transform*, float) {}
void PlayerController::SetDirection(Transform*) {}
void PlayerController::SetDirection(const Vector3&) {}
void PlayerController::StartWorking() {}
void PlayerController::StopWorking() {}

void RegisterPlayerControllerTypes() {
  TypeRegistry::Instance().Component<PlayerController>("PlayerController").Field("touchMgmt", &PlayerController::touchMgmt);
}
