#pragma once
// A pick-up on the car level's road: the car driving through it takes it.
#include "game/Enums.h"
#include "platform/core/Component.h"

class PowerUpObjectCar : public mf::Behaviour {
 public:
  PowerUpCarModel model = PowerUpCarModel::grinder;  // authored

  void OnTriggerEnter(mf::Collider& other) override;
};

void RegisterPowerUpObjectCarTypes();
