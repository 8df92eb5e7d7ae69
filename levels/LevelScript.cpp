#include "levels/LevelScript.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "levels/CaveScript.h"
#include "levels/LevelController.h"
#include "levels/LevelRules.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/Physics.h"
#include "player/FollowCamera.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "ui/WindowManager.h"
#include "world/ChestScript.h"
#include "world/Collectible.h"
#include "world/EnemyScript.h"
#include "world/FuelPileScript.h"
#include "world/FuelPoint.h"

using namespace mf;

namespace {
constexpr size_t kMaxLyingCollectibles = 40;
constexpr size_t kLargeDrop = 16;  // the most any zombie drops (a giant)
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

void LevelScript::AddCollectible(Collectible* _col) {
  if (_col) GrantCollectible(*this, *_col);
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

void LevelSmallVillage::Awake() {
  for (size_t i = 0; i < fuelPiles.size(); ++i)
    if (fuelPiles[i]) fuelPiles[i]->number = int(i);
  // Room for the cap of drops and a large zombie's drop over it, made with the
  // level, not at the first zombie's death in the fight.
  collectiblePool.reserve(kMaxLyingCollectibles + kLargeDrop);
}

void LevelSmallVillage::OnEnable() {
  if (LevelController::_instance) LevelController::_instance->currentPlayer = mainPlayer;
  if (caveEnterance) caveEnterance->SetActive(LevelRules::HasCave(GameMaster::level));
}

int LevelSmallVillage::MinFuelAmount() const {
  if (fuelPiles.empty()) return 0;
  int goal = GameController::_instance ? GameController::_instance->GetCarMaxFuel() : 0;
  return int(std::floor(double(goal) / double(fuelPiles.size())));
}

void LevelSmallVillage::StartStep() {
  LevelScript::StartStep();
  if (WindowManager::_instance) WindowManager::_instance->ShowVillagePanel();
  if (navMesh) navMesh->BuildNavMesh();
  if (LevelController::_instance) {
    LevelController::_instance->currentLevel = this;
    LevelController::_instance->currentPlayer = mainPlayer;
  }
  // A village missing its goal pieces still plays; the author hears of it.
  if (fuelPiles.empty()) Log::WarningF("LevelSmallVillage '", gameObject()->name, "': no fuel piles");
  if (gameObject()->GetComponentsInChildren<FuelPoint>(true).empty())
    Log::WarningF("LevelSmallVillage '", gameObject()->name, "': no fuel point; the level cannot be completed");
  // An opened-crate number with no crate here is kept (it may be another
  // layout's) but named, so a hand-edited or foreign record is noticed.
  if (GameMaster::openPos) {
    auto crates = gameObject()->GetComponentsInChildren<TimedOpening>(true);
    for (int number : *GameMaster::openPos) {
      bool found = std::any_of(crates.begin(), crates.end(), [&](TimedOpening* c) { return c->crateNumber == number; });
      if (!found) Log::WarningF("LevelSmallVillage '", gameObject()->name, "': opened crate ", number, " is not in this level");
    }
  }
  StartTour();
}

void LevelSmallVillage::StartTour() {
  const int level = GameMaster::level;
  const bool noFuelYet = GameMaster::currentFuelAmount == 0;
  std::vector<Vector3> points;
  float delay = 3;
  std::optional<Vector3> guide;
  if (level == 1 && noFuelYet) {
    for (auto& pile : fuelPiles)
      if (pile) points.push_back(pile->transform()->position());
  } else if (level == 3 && (!GameMaster::inHandGuns || GameMaster::inHandGuns->size() < 2 ||
                            (*GameMaster::inHandGuns)[1] < 0)) {
    guide = Vector3{-6.75f, 0, -10.75f};
    points = {*guide};
  } else if (level == 5 && noFuelYet) {
    guide = Vector3{4, 0, -11};
    points = {*guide};
    delay = 4;
  } else if (level == 7 && noFuelYet) {
    points = {{3.7f, 1.73f, 37}};
  }
  PlayerController* player = LevelController::_instance ? LevelController::_instance->currentPlayer.Get() : nullptr;
  if (guide && player) player->Guide(*guide);
  if (!points.empty() && cam) cam->GoToPosAndBack(std::move(points), delay);
}

void LevelSmallVillage::Update() {
  UpdateMinigun();
  UpdatePowerUp();
  UpdateSave();
  RefillEnemies();
}

bool LevelSmallVillage::DrawSpot(float& x, float& z) const {
  if (!minPosTransform || !maxPosTransform) return false;
  Vector3 a = minPosTransform->position();
  Vector3 b = maxPosTransform->position();
  x = Random::Range(a.x, b.x);
  z = Random::Range(a.z, b.z);
  return true;
}

void LevelSmallVillage::WarnOnce(bool& said, const char* what) {
  if (said) return;
  said = true;
  Log::WarningF("LevelSmallVillage '", gameObject()->name, "': ", what);
}

void LevelSmallVillage::UpdateMinigun() {
  LevelController* lc = LevelController::_instance;
  if (!lc) return;
  if (!lc->onMiniGun && minigunTimer <= kMinigunSeconds && !currentMinigun) minigunTimer += Time::deltaTime;
  if (minigunTimer > kMinigunSeconds && !currentMinigun) {
    minigunTimer = 0;
    if (!lc->minigun) return;
    if (GameObject* m = Instantiate(lc->minigun, transform())) {
      m->transform()->position(kMinigunAt);
      currentMinigun = m;
    }
  }
}

void LevelSmallVillage::UpdatePowerUp() {
  LevelController* lc = LevelController::_instance;
  if (!lc) return;
  if (!lc->onFireRate && !lc->onMiniGun) powerUpTimer += Time::deltaTime;
  if (powerUpTimer < kPowerUpSeconds) return;
  if (currentPowerup) Destroy(currentPowerup.Get());
  currentPowerup.Reset();
  powerUpTimer = 0;
  if (lc->powerUps.empty()) return;
  for (int i = 0; i < kPowerUpTries; ++i) {
    float x, z;
    if (!DrawSpot(x, z)) return;
    // Open ground only: looking down from above, the first thing met must be
    // the ground itself, not a house, a mound or a fence it would lie in.
    RaycastHit hit;
    if (!Physics::Raycast({x, kPowerUpLookFrom, z}, {0, -1, 0}, hit)) continue;
    if (hit.point.y > kPowerUpGroundTolerance) continue;
    const TemplateRef& t = lc->powerUps[size_t(Random::Range(0, int(lc->powerUps.size())))];
    if (!t) return;
    if (GameObject* p = Instantiate(t, transform())) {
      p->transform()->position({x, 0, z});
      currentPowerup = p;
    }
    return;
  }
}

void LevelSmallVillage::UpdateSave() {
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

void LevelSmallVillage::RefillEnemies() {
  std::erase_if(enemyPool, [](const Ref<GameObject>& z) { return !z; });
  const size_t target = size_t(std::max(maxCount, 0));
  if (enemyPool.size() >= target) return;
  if (!GameController::_instance) return;
  if (GameController::_instance->enemyPrefab.empty()) {
    WarnOnce(noZombieLogged_, "no zombie templates; no zombies are spawned");
    return;
  }
  if (!minPosTransform || !maxPosTransform) {
    WarnOnce(noFieldLogged_, "no play field corners; no zombies are spawned");
    return;
  }
  PlayerController* player = LevelController::_instance ? LevelController::_instance->currentPlayer.Get() : nullptr;
  for (int draw = 0; enemyPool.size() < target; ++draw) {
    if (draw == kSpotDrawsPerFrame) {
      WarnOnce(noRoomLogged_, "the play field has no room more than 5 m from the player; zombies wait");
      return;
    }
    float x, z;
    DrawSpot(x, z);
    const Vector3 spot{x, kSpawnHeight, z};
    if (player && glm::distance(spot, player->transform()->position()) <= kPlayerClearance) continue;
    for (int i = 0; i < kGroupSize && enemyPool.size() < target; ++i) {
      const bool boss = Random::value() < 0.04f && haveBoss;
      TemplateRef t = boss ? GameController::_instance->GetBossEnemy() : GameController::_instance->GetSimpleEnemy();
      GameObject* zombie = t ? Instantiate(t, transform()) : nullptr;
      if (!zombie) {
        WarnOnce(noZombieLogged_, "no zombie template to spawn");
        return;
      }
      float u = Random::Range(-kGroupSpread, kGroupSpread);
      float v = Random::Range(-kGroupSpread, kGroupSpread);
      zombie->transform()->position({x + u, kSpawnHeight, z + v});
      enemyPool.emplace_back(zombie);
      zombie->transform()->rotation(math::Euler(0, 180, 0));
    }
  }
  if (!roomKept_) {
    roomKept_ = true;
    StartCoroutine(KeepRoomForPlay(gameObject()->engine()));
  }
}

void LevelSmallVillage::CallEnemies(const Vector3& _pos) {
  for (auto& z : enemyPool) {
    if (Random::value() >= 0.1f || !z) continue;
    if (auto* e = z->GetComponent<EnemyScript>()) e->CallEnemyToPos(_pos);
  }
}

void LevelSmallVillage::GenerateCollectibles(const Vector3& _pos, int _maxCount) {
  LevelScript::GenerateCollectibles(_pos, _maxCount);
  if (collectibles.empty() || !collectibles[0]) return;
  // The oldest drops go first, so one reservation holds the pool for good.
  const size_t need = kMaxLyingCollectibles + size_t(std::max(_maxCount, 0));
  if (collectiblePool.capacity() < need) collectiblePool.reserve(std::max(need, 2 * collectiblePool.capacity()));
  Transform* parent = transform();
  if (LevelController::_instance && LevelController::_instance->currentCave)
    parent = LevelController::_instance->currentCave->transform();
  const int n = Random::Range(2, _maxCount);
  for (int i = 0; i < n; ++i) {
    GameObject* go = Instantiate(collectibles[0], parent);
    if (!go) return;
    if (auto* c = go->GetComponent<Collectible>()) c->JumpOut(_pos);
    collectiblePool.emplace_back(go);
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
      .Field("caveEnterance", &LevelSmallVillage::caveEnterance)
      .Field("fuelPiles", &LevelSmallVillage::fuelPiles);
}
