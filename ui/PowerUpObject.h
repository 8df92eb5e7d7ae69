#pragma once
// A power-up pick-up in the world. Built later.
#include "platform/core/Component.h"

class PowerUpObject : public mf::Behaviour {};

void RegisterPowerUpObjectTypes();
