#pragma once
// The car level: an endless road of 40-metre parts along the level's z, the
// car driving on it for a fixed time (its "fuel"), then the completion and the
// car pulling over. At most four parts exist: the car's and three ahead.
#include <vector>

#include "levels/LevelScript.h"
#include "platform/core/Assets.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
}

class CarScript;
class PlayerController;

class CarLevelScript : public LevelScript {
 public:
  // Authored.
  mf::Ref<CarScript> currentCar;
  std::vector<mf::TemplateRef> prefabs;  // road parts, each with a RoadPartScript
  mf::Ref<PlayerController> player;      // a car level may carry none

  std::vector<mf::Ref<mf::GameObject>> road;  // live parts, oldest first
  int currentIndex = 0;       // the next part to create
  float maxFuelAmount = 60;   // seconds of driving
  float fuelAmount = 0;       // seconds left

  static constexpr int kMaxParts = 4;

  void StartStep() override;
  void Update() override;
  void CreateNextPrefab(bool _enemy);
  // Seconds of driving a car level has at a given level number.
  static float DrivingTime(int level) { return level == 2 ? 20.f : 30.f; }

 private:
  bool noPartsLogged_ = false;
};

void RegisterCarLevelScriptTypes();
