#include "world/WorldLinks.h"

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "player/GunScript.h"
#include "player/PlayerController.h"

PlayerController* CurrentPlayer() {
  return LevelController::_instance ? LevelController::_instance->currentPlayer.Get() : nullptr;
}

LevelScript* CurrentLevel() {
  return LevelController::_instance ? LevelController::_instance->currentLevel.Get() : nullptr;
}

bool PlayerCanMove() { return !GameController::_instance || GameController::_instance->playerCanMove; }

int FuelGoal() { return GameController::_instance ? GameController::_instance->GetCarMaxFuel() : 0; }

const GunInfo& PlayerGunInfo() {
  static const GunInfo kNone{};
  PlayerController* p = CurrentPlayer();
  GunScript* gun = p && !p->currentGun.empty() ? p->currentGun[0].Get() : nullptr;
  return gun ? gun->infos : kNone;
}
