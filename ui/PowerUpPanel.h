#pragma once
// The power-up offer panel. For now only the offered pick-up, which the
// window manager stores before sliding the panel in.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class PowerUpObject;

class PowerUpPanel : public mf::Behaviour {
 public:
  mf::Ref<PowerUpObject> power;
};

void RegisterPowerUpPanelTypes();
