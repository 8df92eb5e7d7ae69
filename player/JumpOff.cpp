/*
 * Turns the player's entry into a trigger volume into a leap by the level's current character. It
 * reacts to entry only, so someone who walks in while movement is locked does not jump on being
 * released inside.
 */
#include "player/JumpOff.h"

#include "levels/LevelController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Physics.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"

using namespace mf;

void JumpOff::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  // Without a GameController the character counts as free to move.
  if (GameController::_instance && !GameController::_instance->playerCanMove) return;
  if (!endPos) {
    Log::ErrorF("JumpOff '", gameObject()->name, "': no landing spot (endPos)");
    return;
  }
  if (LevelController::_instance && LevelController::_instance->currentPlayer)
    LevelController::_instance->currentPlayer->JumpTo(endPos.Get(), jumpHeight);
}

void RegisterJumpOffTypes() {
  TypeRegistry::Instance()
      .Component<JumpOff>("JumpOff")
      .Field("endPos", &JumpOff::endPos)
      .Field("jumpHeight", &JumpOff::jumpHeight);
}
