/*
 * Builds the car level's road piece by piece and runs its clock. StartStep fills the timer,
 * registers the level and lays two parts; Update then drains the timer, draws the car to the
 * roadside once it is empty, and lays further parts as the car advances. Both steps share
 * currentIndex, which gives the place of the next part and tells how far ahead the road reaches.
 */
#include "world/CarLevelScript.h"

#include <cmath>

#include "levels/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"
#include "player/PlayerController.h"
#include "progress/GameMaster.h"
#include "services/AudioManager.h"
#include "ui/WindowManager.h"
#include "world/CarScript.h"
#include "world/CarUIScript.h"
#include "world/EnemyScript.h"
#include "world/RoadPartScript.h"

using namespace mf;

namespace {
CarUIScript* Panel() { return WindowManager::_instance ? WindowManager::_instance->carPanel.Get() : nullptr; }
}  // namespace

void CarLevelScript::StartStep() {
  LevelScript::StartStep();
  maxFuelAmount = fuelAmount = DrivingTime(GameMaster::level);
  if (WindowManager::_instance) WindowManager::_instance->ShowCarPanel();
  CarUIScript* panel = Panel();
  if (panel && panel->bar) panel->bar->fillAmount(1);
  if (LevelController::_instance) {
    LevelController::_instance->currentLevel = this;
    LevelController::_instance->currentPlayer = player;
  }
  CreateNextPrefab(false);
  CreateNextPrefab(false);
  if (panel) panel->SetText();
  StartCoroutine(KeepRoomForPlay(gameObject()->engine()));
}

void CarLevelScript::CreateNextPrefab(bool _enemy) {
  // Without templates currentIndex never advances, so Update can call this every frame; the flag
  // keeps the error to one log line.
  if (prefabs.empty()) {
    if (!noPartsLogged_) Log::ErrorF("CarLevelScript '", gameObject()->name, "': no road-part templates; no road is built");
    noPartsLogged_ = true;
    return;
  }
  const TemplateRef& t = prefabs[size_t(Random::Range(0, int(prefabs.size())))];
  if (GameObject* part = Instantiate(t, transform())) {
    part->transform()->localPosition({0, 0, RoadPartScript::kLength * float(currentIndex)});
    road.emplace_back(part);
    if (auto* rp = part->GetComponent<RoadPartScript>()) {
      rp->SetRoad();
      if (_enemy) rp->SetEnemies();
    } else {
      Log::ErrorF("CarLevelScript: road part '", part->name, "' has no RoadPartScript");
    }
  }
  // The entry is erased even if its object is already gone, so the list stays bounded.
  if (road.size() > size_t(kMaxParts)) {
    if (road.front()) Destroy(road.front().Get());
    road.erase(road.begin());
  }
  currentIndex += 1;
}

void CarLevelScript::Update() {
  const float dt = Time::deltaTime;
  // This guard lets LevelComplete run once per filling: the amount is set to exactly 0, which the
  // equality test below relies on.
  if (fuelAmount > 0) {
    fuelAmount -= dt;
    if (fuelAmount <= 0) {
      fuelAmount = 0;
      if (LevelController::_instance) LevelController::_instance->LevelComplete();
    }
    CarUIScript* panel = Panel();
    if (panel && panel->bar) panel->bar->fillAmount(maxFuelAmount > 0 ? fuelAmount / maxFuelAmount : 0);
  }
  CarScript* car = currentCar.Get();
  if (!car) return;
  if (fuelAmount == 0 && car->maxSpeed > 0) {
    // Pulling over: to the roadside (lateral -10) and a little ahead.
    car->maxSpeed -= 0.5f * dt;
    // Clamping the step keeps a long frame from overshooting the target.
    car->posToGo.z += (-10 - car->posToGo.z) * math::Clamp01(dt);
    car->posToGo.x += (6 - car->posToGo.x) * math::Clamp01(0.5f * dt);
    car->moveAmount = 10;
    if (car->maxSpeed <= 0) AudioManager::Stop("engine_loop");
  }
  // With the car in part 0 and currentIndex 2, 0 >= -1 and then 0 >= 0 add parts 2 and 3, one per
  // frame; 0 >= 1 then fails until the car reaches z = 40.
  if (std::floor(car->transform()->localPosition().z / RoadPartScript::kLength) >= float(currentIndex - 3))
    CreateNextPrefab(true);
}

void RegisterCarLevelScriptTypes() {
  TypeRegistry::Instance()
      .Component<CarLevelScript>("CarLevelScript")
      .Base<LevelScript>()
      .Field("currentCar", &CarLevelScript::currentCar)
      .Field("prefabs", &CarLevelScript::prefabs)
      .Field("player", &CarLevelScript::player);
}
