#include "player/PlayerController.h"

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "player/PlayerTouchMovement.h"
#include "world/EnemyScript.h"

using namespace mf;

// Movement, guns, health and fuel come with the player feature; until then
// these only say what was asked for.
void PlayerController::SetGun(int _holderNum) { Log::InfoF("player: gun of holder ", _holderNum, " requested"); }
void PlayerController::SetGun() { Log::Info("player: re-equip of the current gun requested"); }
void PlayerController::SetHealth() { Log::InfoF("player: health bar update requested (", health, ")"); }
void PlayerController::RemoveCurrentEnemy() { currentEnemy.Reset(); }
void PlayerController::Guide(const Vector3& _pos) {
  Log::InfoF("player: guide to (", _pos.x, ", ", _pos.y, ", ", _pos.z, ") requested");
}
void PlayerController::AddFuel(int _amount) { Log::InfoF("player: ", _amount, " fuel offered"); }

void RegisterPlayerControllerTypes() {
  TypeRegistry::Instance().Component<PlayerController>("PlayerController").Field("touchMgmt", &PlayerController::touchMgmt);
}
