/*
 * Handles both directions of the cave trip with one trigger handler that branches on goInside,
 * leaving the actual moves to LevelController. The caveDone flag ties the two doors together: the
 * exit sets it, and the entrance reads it to refuse entry and to choose its look.
 */
#include "levels/CaveEnterance.h"

#include "levels/LevelController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Physics.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AnalyticsManager.h"

using namespace mf;

void CaveEnterance::OnEnable() {
  if (!goInside) return;
  if (enteranceBlocker) enteranceBlocker->SetActive(GameMaster::caveDone);
  if (enteranceOpen) enteranceOpen->SetActive(!GameMaster::caveDone);
}

void CaveEnterance::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  if (goInside) {
    if (GameMaster::caveDone) return;
    if (LevelController::_instance) LevelController::_instance->GoToCave();
    AnalyticsManager::DesignEvent("Cave_Enter");
  } else {
    GoOut();
  }
}

void CaveEnterance::GoOut() {
  if (LevelController::_instance) LevelController::_instance->GoToLevel(false);
  // The return sequence gives control back.
  if (GameController::_instance) GameController::_instance->playerCanMove = false;
  // GoToLevel waits 0.1 s before showing the village again, so the flag is already set when the
  // entrance is enabled and picks its look.
  GameMaster::caveDone = true;
  AnalyticsManager::DesignEvent("Cave_Exit");
}

void RegisterCaveEnteranceTypes() {
  TypeRegistry::Instance()
      .Component<CaveEnterance>("CaveEnterance")
      .Field("goInside", &CaveEnterance::goInside)
      .Field("enteranceBlocker", &CaveEnterance::enteranceBlocker)
      .Field("enteranceOpen", &CaveEnterance::enteranceOpen);
}
