/*
 * Runs the registration functions of the game's modules in one fixed sequence, so that the type
 * registry is filled before content is read. In the level modules such a function adds a component
 * under a text name, together with its fields, to the one TypeRegistry. Control passes straight
 * down the list once per process, and a static flag turns later calls into no-ops. A new component
 * type needs its header included here and its function added to the list, after whatever its
 * fields are built on.
 */
#include "game/GameTypes.h"

#include "game/Enums.h"
#include "levels/CaveEnterance.h"
#include "levels/CaveScript.h"
#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "levels/Loading.h"
#include "levels/ThemeManager.h"
#include "motion/MotionTypes.h"
#include "motion/PopAndGone.h"
#include "motion/SineRotate.h"
#include "player/Dressing.h"
#include "player/FloatingJoystick.h"
#include "player/FollowCamera.h"
#include "player/GunScript.h"
#include "player/HealthScript.h"
#include "player/JumpOff.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "player/Projectile.h"
#include "player/RopeJumpScript.h"
#include "player/RopeScript.h"
#include "player/TowerScript.h"
#include "player/ZombieDetector.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AdvertisementManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "services/VibrationManager.h"
#include "ui/ArmoryPanel.h"
#include "ui/ComboTextScript.h"
#include "ui/GunHolderButton.h"
#include "ui/GunUpgradePanel.h"
#include "ui/HealthUpgradePanel.h"
#include "ui/InGameScript.h"
#include "ui/LevelCompletePanel.h"
#include "ui/NotifpanelScript.h"
#include "ui/PowerUpObject.h"
#include "ui/PowerUpPanel.h"
#include "ui/RVObjectClass.h"
#include "ui/StationPoints.h"
#include "ui/WindowManager.h"
#include "ui/UnlockOnLevel.h"
#include "ui/WindowQuestPointer.h"
#include "ui/WorldButton.h"
#include "world/CarLevelScript.h"
#include "world/CarScript.h"
#include "world/CarUIScript.h"
#include "world/ChestScript.h"
#include "world/Collectible.h"
#include "world/EnemyScript.h"
#include "world/FuelPileScript.h"
#include "world/FuelPoint.h"
#include "world/HelperScript.h"
#include "world/PowerUpObjectCar.h"
#include "world/RoadPartScript.h"
#include "world/SpiderEnemy.h"

void RegisterGameTypes() {
  // Kept between calls, so a second call leaves the registry as the first one filled it.
  static bool done = false;
  if (done) return;
  // Set before the work rather than after it: a call made from inside one of the registrations
  // would return above instead of starting the list again. It also means that a run broken off by
  // an exception is not repeated by a later call.
  done = true;
  // Enums and plain structs first: component fields are built on them.
  RegisterGameEnums();
  RegisterGameMasterTypes();
  RegisterGameControllerTypes();
  RegisterGunScriptTypes();
  RegisterHealthScriptTypes();
  RegisterSineRotateTypes();
  RegisterPopAndGoneTypes();
  RegisterMotionTypes();
  RegisterPlayerTouchMovementTypes();
  RegisterPlayerControllerTypes();
  RegisterCharacterDumpFields();
  RegisterFollowCameraTypes();
  RegisterFloatingJoystickTypes();
  RegisterZombieDetectorTypes();
  RegisterTowerScriptTypes();
  RegisterEnemyScriptTypes();
  RegisterSpiderEnemyTypes();
  RegisterProjectileTypes();
  RegisterCollectibleTypes();
  RegisterChestTypes();
  RegisterHelperTypes();
  RegisterFuelPileTypes();
  RegisterFuelPointTypes();
  RegisterParticleManagerTypes();
  RegisterDressingTypes();
  // Covers LevelScript and the LevelSmallVillage built on it, in that order, since the second
  // names the first as its base.
  RegisterLevelTypes();
  RegisterCarLevelScriptTypes();
  RegisterCarScriptTypes();
  RegisterRoadPartScriptTypes();
  RegisterPowerUpObjectCarTypes();
  RegisterCaveScriptTypes();
  RegisterCaveEnteranceTypes();
  RegisterRopeJumpScriptTypes();
  RegisterRopeScriptTypes();
  RegisterJumpOffTypes();
  RegisterLevelControllerTypes();
  RegisterLoadingTypes();
  RegisterThemeTypes();
  RegisterAdvertisementTypes();
  RegisterAnalyticsTypes();
  RegisterVibrationTypes();
  RegisterAudioManagerTypes();
  RegisterGunHolderButtonTypes();
  RegisterGunUpgradePanelTypes();
  RegisterHealthUpgradePanelTypes();
  RegisterArmoryPanelTypes();
  RegisterPowerUpObjectTypes();
  RegisterPowerUpPanelTypes();
  RegisterRewardStationTypes();
  RegisterWorldButtonTypes();
  RegisterStationPointTypes();
  RegisterLevelCompletePanelTypes();
  RegisterWindowQuestPointerTypes();
  RegisterUnlockOnLevelTypes();
  RegisterInGameScriptTypes();
  RegisterNotifpanelScriptTypes();
  RegisterComboTextScriptTypes();
  RegisterCarUIScriptTypes();
  RegisterWindowManagerTypes();
}
