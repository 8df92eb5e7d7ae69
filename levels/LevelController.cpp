/*
 * Drives play from one level to the next and into a cave and back, with GameMaster::level deciding
 * what is spawned. Completing a level advances the record first and shows the panel after;
 * GoToNextLevel then spawns whatever the record now names. A cave visit hides the level instead of
 * destroying it, so GoToLevel can return to the same village. The playerCanMove flag in
 * GameController is shared by these paths: completion clears it, and the next level or the end of
 * the return sequence sets it.
 */
#include "levels/LevelController.h"

#include <string>

#include "game/Saturate.h"
#include "levels/CaveScript.h"
#include "levels/LevelRules.h"
#include "levels/LevelScript.h"
#include "levels/ThemeManager.h"
#include "motion/SineRotate.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshSurface.h"
#include "player/FollowCamera.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AdvertisementManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "ui/WindowManager.h"
#include "ui/WindowQuestPointer.h"

using namespace mf;

namespace {

// LevelTemplateFor returns a reference, so its empty answer needs an object that outlives the
// call.
const TemplateRef kNoTemplate{};

// A copy of `t` under `parent`, its root at the parent's origin, keeping the
// template's own rotation.
GameObject* SpawnAtLocalZero(const TemplateRef& t, Transform* parent) {
  if (!t) {
    Log::ErrorF("LevelController: template \"", t.name, "\" is not loaded; nothing spawned");
    return nullptr;
  }
  // The parent's rotation comes first, so the template's own angles are taken relative to the
  // parent.
  Quaternion rot = parent->rotation() * math::Euler(t.get()->root.eulerAngles);
  return Instantiate(t, parent->position(), rot, parent);
}

void SetPlayerCanMove(bool canMove) {
  if (GameController::_instance) GameController::_instance->playerCanMove = canMove;
}

void ShowInterstitial() {
  if (AdvertisementManager::_Instance) AdvertisementManager::_Instance->ShowInterstitialAd("");
}

void FadeOutIn(float delay, float time) {
  if (WindowManager::_instance) WindowManager::_instance->FadeOutIn(delay, time);
}

void SetQuestPointersActive(bool active) {
  if (!WindowManager::_instance || !WindowManager::_instance->pointerQuest) return;
  WindowManager::_instance->pointerQuest->gameObject()->SetActive(active);
}

}  // namespace

void LevelController::Start() { ShowCurrentLevel(); }

const TemplateRef& LevelController::LevelTemplateFor(int level) const {
  switch (LevelRules::KindOf(level)) {
    case LevelRules::LevelKind::tutorial:
      if (level < 1) Log::WarningF("LevelController: level ", level, " is below 1; the tutorial is shown");
      return tutorial;
    case LevelRules::LevelKind::car:
      return carLevel;
    case LevelRules::LevelKind::village:
      break;
  }
  if (levels.empty()) {
    Log::Error("LevelController: no village levels are authored");
    return kNoTemplate;
  }
  // With three villages, level 7 gives (7 - 2) / 2 = 2, the last one, and level 9 gives 3 % 3 = 0,
  // the first again. The empty list is turned away above because even index 0 would not exist in
  // it.
  return levels[static_cast<size_t>(LevelRules::VillageIndex(level, static_cast<int>(levels.size())))];
}

void LevelController::ShowCurrentLevel() {
  if (currentLevel) Destroy(currentLevel->gameObject());
  // Emptied before spawning, so a template that is not loaded leaves no level rather than a
  // reference to the old one.
  currentLevel.Reset();

  GameObject* copy = SpawnAtLocalZero(LevelTemplateFor(GameMaster::level), transform());
  if (copy) {
    currentLevel = copy->GetComponent<LevelScript>();
    if (!currentLevel) Log::ErrorF("LevelController: level '", copy->name, "' has no LevelScript on its root");
  }
  if (ThemeManager::_instance) ThemeManager::_instance->FollowLevel();
  if (GameController::_instance) GameController::_instance->CheckNotif();
}

void LevelController::CompleteRecord() {
  // Reported before the number goes up, so the event carries the level just finished.
  AnalyticsManager::DesignEvent("Level_Complete_" + std::to_string(GameMaster::level));

  // The per-level fields come from the record's field table.
  GameMaster::ClearLevelFields();
  // Stops at 2147483647 instead of wrapping to a negative level.
  GameMaster::level = SaturatingAdd(GameMaster::level, 1);

  if (WindowManager::_instance && WindowManager::_instance->pointerQuest)
    WindowManager::_instance->pointerQuest->ClearAll();
  if (currentPlayer) currentPlayer->fuelCollectAmount = 0;
  SetPlayerCanMove(false);
  AudioManager::Play("level_complete");
}

void LevelController::LevelComplete() {
  CompleteRecord();
  ShowLevelComplete();
}

void LevelController::LevelCompleteWithParticle() {
  CompleteRecord();
  if (ParticleManager::_instance) ParticleManager::_instance->ShowHappyParticle();
  // The record has already moved on when this second starts; just the panel waits. A save in
  // between therefore stores the next level.
  Invoke([this] { ShowLevelComplete(); }, 1);
}

void LevelController::ShowLevelComplete() {
  if (WindowManager::_instance) WindowManager::_instance->ShowLevelCompletePanel();
}

void LevelController::GoToNextLevel() {
  AnalyticsManager::DesignEvent("Level_Start_" + std::to_string(GameMaster::level));
  if (WindowManager::_instance) WindowManager::_instance->CloseLevelCompletePanel();
  // Completion has already raised the level number, so this spawns the new level, not the finished
  // one.
  ShowCurrentLevel();
  SetPlayerCanMove(true);
}

void LevelController::GoToCave() {
  // Checked before anything changes, so a missing template leaves the level on screen and its
  // pointers as they were.
  if (cavePrefabs.empty() || !cavePrefabs[0]) {
    Log::Error("LevelController: no cave template is authored; the player stays in the level");
    return;
  }
  SetQuestPointersActive(false);
  FadeOutIn(0, 0.2f);
  GameObject* cave = SpawnAtLocalZero(cavePrefabs[0], transform());
  // An inactive level gets no Update, which pauses a village's zombie refill, pick-up timers and
  // saving during the cave.
  if (currentLevel) currentLevel->gameObject()->SetActive(false);
  currentCave = cave ? cave->GetComponent<CaveScript>() : nullptr;
  ShowInterstitial();
}

// The pointers come back in either case, but the return sequence runs only if there is a cave to
// leave.
void LevelController::GoToLevel(bool _onDie) {
  SetQuestPointersActive(true);
  if (currentCave) StartCoroutine(GoToLevelEnum(_onDie));
}

Coroutine LevelController::GoToLevelEnum(bool _onDie) {
  FadeOutIn(0, 0.2f);
  // Gives the fade a head start of 0.1 s before the cave is swapped for the level.
  co_await WaitForSeconds(0.1f);

  Ref<LevelSmallVillage> village = RefCast<LevelSmallVillage>(currentLevel);
  if (village) {
    currentPlayer = village->mainPlayer;
    if (_onDie && currentPlayer && village->diePosition)
      currentPlayer->transform()->position(village->diePosition->position());
  } else {
    Log::Error("LevelController: the level to return to is not a village; its player is kept");
  }
  // Activating the village runs its OnEnable, which sets currentPlayer to the same mainPlayer
  // again. The move to diePosition comes first, so the character is already there when the level
  // appears.
  if (currentLevel) currentLevel->gameObject()->SetActive(true);
  if (currentCave) Destroy(currentCave->gameObject());
  currentCave.Reset();
  co_await WaitForSeconds(0.05f);

  if (currentPlayer) {
    if (currentPlayer->touchMgmt) currentPlayer->touchMgmt->movementFinger = 0;
    currentPlayer->RemoveCurrentEnemy();
  }
  SetPlayerCanMove(true);
  // The level may have been replaced meanwhile: look it up again.
  if (Ref<LevelSmallVillage> v = RefCast<LevelSmallVillage>(currentLevel); v && v->navMesh)
    v->navMesh->BuildNavMesh();
  ShowInterstitial();
}

void LevelController::OnPlayerDie() {
  // Dying in a cave: the level is inactive and the cave handles it.
  if (!currentLevel || !currentLevel->gameObject()->activeInHierarchy()) return;
  currentLevel->GenerateCollectibles(transform()->position(), 15);
  currentLevel->ResetAllEnemies();
  FadeOutIn(2.85f, 1);
}

// Does nothing while the level, its camera or the shaker is missing, so power-ups can start and
// end without them.
void LevelController::SetShake(bool on) {
  if (!currentLevel || !currentLevel->cam || !currentLevel->cam->shakerSin) return;
  currentLevel->cam->shakerSin->amount = on ? 1.f : 0.f;
}

// Picking up a running power-up again sets its timer back to 0: taken again at 20 s, it lasts 30 s
// from then, not 40. The two kinds have separate flags and timers, so both can run at once.
void LevelController::OnGetPowerup(PowerUpModel _model, const Vector3& _pos) {
  switch (_model) {
    case PowerUpModel::firerate:
      onFireRateTimer = 0;
      onFireRate = true;
      if (currentPlayer) currentPlayer->SetGun();
      if (ParticleManager::_instance) ParticleManager::_instance->PlayFireRateParticle(_pos);
      SetShake(true);
      break;
    case PowerUpModel::mine:
      Log::Info("Mine Generate");
      break;
    case PowerUpModel::health:
      if (currentPlayer) {
        if (GameController::_instance) currentPlayer->health = GameController::_instance->GetMaxHealth(0);
        currentPlayer->SetHealth();
      }
      if (ParticleManager::_instance) ParticleManager::_instance->PlayHealthParticle(_pos);
      break;
    case PowerUpModel::miniGun:
      onMiniGunTimer = 0;
      onMiniGun = true;
      if (currentPlayer) currentPlayer->SetGun();
      SetShake(true);
      break;
  }
}

void LevelController::Update() {
  if (Input::GetKeyDown(KeyCode::N)) LevelComplete();

  // Either power-up ending stops the shake, even while the other still runs.
  if (onFireRate) {
    onFireRateTimer += Time::deltaTime;
    if (onFireRateTimer > kPowerUpSeconds) {
      onFireRateTimer = 0;
      onFireRate = false;
      if (currentPlayer) currentPlayer->SetGun();
      SetShake(false);
    }
  }
  if (onMiniGun) {
    onMiniGunTimer += Time::deltaTime;
    if (onMiniGunTimer > kPowerUpSeconds) {
      onMiniGunTimer = 0;
      // The flag drops before SetGun, just as it was raised before SetGun at pick-up, so the call
      // runs with the new state in place.
      onMiniGun = false;
      if (currentPlayer) currentPlayer->SetGun();
      SetShake(false);
    }
  }
}

// Registers the authored templates; timers, flags and current references are left out, since play
// sets them.
void RegisterLevelControllerTypes() {
  TypeRegistry::Instance()
      .Component<LevelController>("LevelController")
      .Field("cavePrefabs", &LevelController::cavePrefabs)
      .Field("tutorial", &LevelController::tutorial)
      .Field("carLevel", &LevelController::carLevel)
      .Field("levels", &LevelController::levels)
      .Field("powerUps", &LevelController::powerUps)
      .Field("minigun", &LevelController::minigun);
}
