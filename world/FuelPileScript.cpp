#include "world/FuelPileScript.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "levels/LevelScript.h"
#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AudioManager.h"
#include "ui/WindowManager.h"
#include "ui/WindowQuestPointer.h"
#include "world/EnemyScript.h"
#include "world/WorldLinks.h"

using namespace mf;

namespace {
constexpr float kIntervalShrink = -0.03f;  // interval change per tick, × step time
constexpr float kLabelFadeFrom = 10;      // metres: the label grows in between 10 and 9
const Vector3 kChest{0, 1, 0};
}  // namespace

int MinFuelAmount(const LevelScript* _level) {
  if (!_level) return 0;
  size_t piles = _level->gameObject()->GetComponentsInChildren<FuelPileScript>(true).size();
  if (piles == 0) return 0;
  return int(std::floor(double(FuelGoal()) / double(piles)));
}

void FuelPileScript::Start() {
  auto& record = GameMaster::fuelPilePos;
  if (!record) record = std::make_shared<FuelPileMap>();
  if (auto it = record->find(number); it != record->end()) {
    amount = it->second;
  } else {
    const LevelScript* level = GetComponentInParent<LevelScript>();
    if (!level) level = CurrentLevel();
    // A village knows its piles; any other level shares the goal over those under it.
    auto* village = dynamic_cast<const LevelSmallVillage*>(level);
    int m = village ? village->MinFuelAmount() : MinFuelAmount(level);
    amount = Random::Range(m, m + kFillSpread);
    (*record)[number] = amount;
  }
  if (amount > 0)
    for (int i = 0; i < zombieCount; ++i) GenerateZombie();
  if (WindowManager::_instance && WindowManager::_instance->pointerQuest)
    WindowManager::_instance->pointerQuest->AddTartget(transform());
  CheckFeul();
}

void FuelPileScript::CheckFeul() {
  if (amount > 0) {
    if (mesh) mesh->material()->SetColor("_Color", Color::White());
    if (circle) circle->SetActive(true);
    if (fuelTxt) fuelTxt->text(std::to_string(amount));
    return;
  }
  if (mesh) {
    auto m = mesh->material();
    m->SetColor("_Color", offColor);
    m->SetTexture("_MainTex", nullptr);
  }
  if (circle) circle->SetActive(false);
  if (!isDone) {
    if (doneParti) doneParti->Play(true);
    isDone = true;
    if (WindowManager::_instance && WindowManager::_instance->pointerQuest)
      WindowManager::_instance->pointerQuest->RemoveTarget(transform());
  }
}

void FuelPileScript::GenerateZombie() {
  if (!GameController::_instance) return;
  TemplateRef t = bossGuard ? GameController::_instance->GetBossEnemy() : GameController::_instance->GetSimpleEnemy();
  if (!t) return;
  Vector3 p = Random::insideUnitSphere();
  GameObject* guard = Instantiate(t, transform());
  if (!guard) return;
  guard->transform()->localPosition({p.x * spawnRadius, 0, p.z * spawnRadius});
  if (auto* e = guard->GetComponent<EnemyScript>()) e->backToPos = true;
  zombiePool.push_back(guard);
  guard->transform()->rotation(math::Euler(0, 180, 0));
}

void FuelPileScript::ClearZombies() {
  std::erase_if(zombiePool, [](const Ref<GameObject>& z) { return !z || z->IsDestroying(); });
}

void FuelPileScript::Update() {
  PlayerController* player = CurrentPlayer();
  float d = player ? glm::distance(transform()->position(), player->transform()->position()) : INFINITY;
  if (d >= playerAwayRadius && !isDone) tmpZombieTimer -= Time::deltaTime;
  if (tmpZombieTimer <= 0) {
    tmpZombieTimer = zombieTimer;
    ClearZombies();
    if (int(zombiePool.size()) < zombieCount) GenerateZombie();
  }
  if (counterHolder) {
    float s = std::clamp(kLabelFadeFrom - d, 0.0f, 1.0f);
    counterHolder->transform()->localScale({s, s, 1});
  }
}

void FuelPileScript::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("Player")) maxTimer = fuelTimer;
}

void FuelPileScript::OnTriggerStay(Collider& other) {
  if (!other.CompareTag("Player") || amount <= 0) return;
  tmpFuelTimer -= Time::fixedDeltaTime;
  if (tmpFuelTimer <= 0) {
    maxTimer += Time::fixedDeltaTime * kIntervalShrink;
    tmpFuelTimer = maxTimer;
    auto* player = other.GetComponentInParent<PlayerController>();
    // A full tank refuses the unit; it stays in the pile.
    if (player && player->AddFuel(1)) {
      amount -= 1;
      AudioManager::Play("fuel_flow");
      if (ParticleManager::_instance)
        ParticleManager::_instance->SendFuelBetween(transform()->position(), player->transform()->position() + kChest);
      if (!GameMaster::fuelPilePos) GameMaster::fuelPilePos = std::make_shared<FuelPileMap>();
      (*GameMaster::fuelPilePos)[number] = amount;
    }
  }
  CheckFeul();
}

void RegisterFuelPileTypes() {
  TypeRegistry::Instance()
      .Component<FuelPileScript>("FuelPileScript")
      .Field("bossGuard", &FuelPileScript::bossGuard)
      .Field("number", &FuelPileScript::number)
      .Field("spawnRadius", &FuelPileScript::spawnRadius)
      .Field("playerAwayRadius", &FuelPileScript::playerAwayRadius)
      .Field("tmpZombieTimer", &FuelPileScript::tmpZombieTimer)
      .Field("zombieCount", &FuelPileScript::zombieCount)
      .Field("fuelTimer", &FuelPileScript::fuelTimer)
      .Field("tmpFuelTimer", &FuelPileScript::tmpFuelTimer)
      .Field("mesh", &FuelPileScript::mesh)
      .Field("offColor", &FuelPileScript::offColor)
      .Field("circle", &FuelPileScript::circle)
      .Field("counterHolder", &FuelPileScript::counterHolder)
      .Field("fuelTxt", &FuelPileScript::fuelTxt)
      .Field("doneParti", &FuelPileScript::doneParti);
}
