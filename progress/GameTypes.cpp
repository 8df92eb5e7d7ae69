/*
 * Runs the registration functions of the game's modules in one fixed order, at most once per
 * process. The order matters at the start of the list, where the enums go ahead of the types whose
 * fields use them. The calls take no arguments and return nothing, so a new module needs just its
 * include and its line in the list.
 */
#include "progress/GameTypes.h"

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "levels/Loading.h"
#include "levels/ThemeManager.h"
#include "motion/MotionTypes.h"
#include "player/Dressing.h"
#include "player/FollowCamera.h"
#include "player/GunScript.h"
#include "player/HealthScript.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "progress/Enums.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AdvertisementManager.h"
#include "services/AnalyticsManager.h"
#include "services/VibrationManager.h"
#include "ui/Panels.h"
#include "ui/WindowManager.h"
#include "world/EnemyScript.h"

void RegisterGameTypes() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so a call made from inside one of them returns at once instead of
  // starting the list again.
  done = true;
  // Enums and plain structs first: component fields are built on them.
  RegisterGameEnums();
  RegisterGameMasterTypes();
  RegisterGameControllerTypes();
  RegisterGunScriptTypes();
  RegisterHealthScriptTypes();
  RegisterMotionTypes();
  RegisterPlayerTouchMovementTypes();
  RegisterPlayerControllerTypes();
  RegisterFollowCameraTypes();
  RegisterEnemyScriptTypes();
  RegisterParticleManagerTypes();
  RegisterDressingTypes();
  RegisterLevelTypes();
  RegisterLevelControllerTypes();
  RegisterLoadingTypes();
  RegisterThemeTypes();
  RegisterAdvertisementTypes();
  RegisterAnalyticsTypes();
  RegisterVibrationTypes();
  RegisterPanelTypes();
  RegisterWindowManagerTypes();
}
