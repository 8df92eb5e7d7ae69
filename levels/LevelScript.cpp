#include "levels/LevelScript.h"

#include <algorithm>

#include "levels/LevelController.h"
#include "levels/LevelRules.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshSurface.h"
#include "player/FollowCamera.h"
#include "player/PlayerController.h"
#include "progress/GameMaster.h"
#include "ui/WindowManager.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace {
constexpr size_t kMaxLyingCollectibles = 40;
constexpr float kSaveSeconds = 3;
}  // namespace

// --- LevelScript --------------------------------------------------------------------

void LevelScript::StartStep() {
  enemyDieCount = GameMaster::currentKill;
  if (WindowManager::_instance) {
    WindowManager::_instance->FadeIn();
    WindowManager::_instance->SetLevelText();
  }
}

void LevelScript::GenerateCollectibles(const Vector3&, int) {
  // Oldest first: the ones lying longest make room for the new drop.
  while (collectiblePool.size() > kMaxLyingCollectibles) {
    Ref<GameObject> oldest = collectiblePool.front();
    collectiblePool.erase(collectiblePool.begin());
    if (oldest) Destroy(oldest.Get());
  }
}

void LevelScript::ResetAllEnemies() {
  for (auto& enemy : enemyPool)
    if (enemy)
      if (auto* e = enemy->GetComponent<EnemyScript>()) e->tmpPosTimer = 0;
}

bool LevelScript::CheckIfPositionInPlayField(const Vector3& _pos) const {
  if (!minPosTransform || !maxPosTransform) return true;
  Vector3 a = minPosTransform->position();
  Vector3 b = maxPosTransform->position();
  return _pos.x > std::min(a.x, b.x) && _pos.x < std::max(a.x, b.x) && _pos.z > std::min(a.z, b.z) &&
         _pos.z < std::max(a.z, b.z);
}

void LevelScript::RemoveEnemy(GameObject* _go) {
  if (!_go) return;
  std::erase_if(enemyPool, [_go](const Ref<GameObject>& r) { return r == _go; });
}

// --- LevelSmallVillage ----------------------------------------------------------------

void LevelSmallVillage::OnEnable() {
  if (LevelController::_instance) LevelController::_instance->currentPlayer = mainPlayer;
  if (caveEnterance) caveEnterance->SetActive(LevelRules::HasCave(GameMaster::level));
}

void LevelSmallVillage::StartStep() {
  LevelScript::StartStep();
  if (WindowManager::_instance) WindowManager::_instance->ShowVillagePanel();
  if (navMesh) navMesh->BuildNavMesh();
  if (LevelController::_instance) {
    LevelController::_instance->currentLevel = this;
    LevelController::_instance->currentPlayer = mainPlayer;
  }
}

void LevelSmallVillage::Update() {
  // While the level-complete panel is up the new record is written too; not
  // while a cave is played (this object is inactive then).
  saveTimer_ += Time::deltaTime;
  if (saveTimer_ > kSaveSeconds) {
    saveTimer_ = 0;
    if (GameMaster::_Instance) {
      GameMaster::_Instance->Save();
    } else if (!saveSkipLogged_) {
      // After the files were removed nothing may write them again; said once.
      saveSkipLogged_ = true;
      Log::Info("LevelSmallVillage: no GameMaster; the progress record is not saved");
    }
  }
}

// --- registration ---------------------------------------------------------------------

void RegisterLevelTypes() {
  auto& r = TypeRegistry::Instance();
  r.Component<LevelScript>("LevelScript")
      .Field("maxCount", &LevelScript::maxCount)
      .Field("collectibles", &LevelScript::collectibles)
      .Field("minPosTransform", &LevelScript::minPosTransform)
      .Field("maxPosTransform", &LevelScript::maxPosTransform)
      .Field("diePosition", &LevelScript::diePosition)
      .Field("cam", &LevelScript::cam)
      .Field("haveBoss", &LevelScript::haveBoss)
      .Field("model", &LevelScript::model);
  r.Component<LevelSmallVillage>("LevelSmallVillage")
      .Base<LevelScript>()
      .Field("navMesh", &LevelSmallVillage::navMesh)
      .Field("mainPlayer", &LevelSmallVillage::mainPlayer)
      .Field("caveEnterance", &LevelSmallVillage::caveEnterance);
}
