#include "world/CarLevelScript.h"

#include "levels/LevelController.h"
#include "platform/core/Reflection.h"
#include "player/PlayerController.h"
#include "ui/WindowManager.h"

using namespace mf;

void CarLevelScript::StartStep() {
  LevelScript::StartStep();
  if (WindowManager::_instance) WindowManager::_instance->ShowCarPanel();
  if (LevelController::_instance) {
    LevelController::_instance->currentLevel = this;
    LevelController::_instance->currentPlayer = player;
  }
}

void RegisterCarLevelScriptTypes() {
  TypeRegistry::Instance()
      .Component<CarLevelScript>("CarLevelScript")
      .Base<LevelScript>()
      .Field("player", &CarLevelScript::player);
}
