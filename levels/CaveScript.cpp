#include "levels/CaveScript.h"

#include "levels/CaveEnterance.h"
#include "levels/LevelController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshSurface.h"
#include "player/FloatingJoystick.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "world/EnemyScript.h"

using namespace mf;

void CaveScript::Start() {
  if (endTrigger) endTrigger->SetActive(false);
  else Log::ErrorF("CaveScript '", gameObject()->name, "': no exit (endTrigger); the cave is left as soon as it is clear");
  if (endBlocker) endBlocker->SetActive(true);
  if (enemies.empty()) Log::WarningF("CaveScript '", gameObject()->name, "': no zombies; the exit opens at once");
  if (navMesh) navMesh->BuildNavMesh();
  if (LevelController::_instance) LevelController::_instance->currentPlayer = player;
  if (player && player->touchMgmt && player->touchMgmt->Joystick)
    player->touchMgmt->Joystick->gameObject()->SetActive(false);
  // The cave's zombies are part of it: room for play once they have started.
  StartCoroutine(KeepRoomForPlay(gameObject()->engine()));
}

void CaveScript::Update() {
  if (isDone_) return;
  enemyTimer_ += Time::deltaTime;
  if (enemyTimer_ >= kCleanSeconds) {
    enemyTimer_ = 0;
    // Goes from the back so that an erase does not shift entries still to be checked. Empty
    // references count as zombies until this pass, so the exit can open about a second after the
    // last one is gone.
    for (size_t i = enemies.size(); i-- > 0;)
      if (!enemies[i]) enemies.erase(enemies.begin() + std::ptrdiff_t(i));
  }
  if (!enemies.empty()) return;
  // Set first, so the opening, or GoOut when there is no exit, happens once rather than every
  // frame.
  isDone_ = true;
  if (endBlocker) endBlocker->SetActive(false);
  // The surface was built with the blocker standing: open the way for the character's agent.
  if (navMesh) navMesh->BuildNavMesh();
  if (endTrigger) {
    endTrigger->SetActive(true);
  } else {
    // Without an exit the player would be shut in: leave as the exit would.
    CaveEnterance::GoOut();
  }
}

void RegisterCaveScriptTypes() {
  TypeRegistry::Instance()
      .Component<CaveScript>("CaveScript")
      .Field("navMesh", &CaveScript::navMesh)
      .Field("player", &CaveScript::player)
      .Field("endBlocker", &CaveScript::endBlocker)
      .Field("endTrigger", &CaveScript::endTrigger)
      .Field("enemies", &CaveScript::enemies);
}
