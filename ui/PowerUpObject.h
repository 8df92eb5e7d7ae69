#pragma once
// A power-up pick-up in the world: takes effect on touch, or offers itself in
// the power-up panel (free for the first minigun, for an advert otherwise).
#include <string>

#include "game/Enums.h"
#include "platform/core/Component.h"

class PowerUpObject : public mf::Behaviour {
 public:
  // Authored.
  PowerUpModel model = PowerUpModel::firerate;
  std::string title;
  std::string desc;
  bool showRV = false;

  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerExit(mf::Collider& other) override;
  void StartPower();

 private:
  bool started_ = false;  // the pick-up is on its way out; it starts once
};

void RegisterPowerUpObjectTypes();
