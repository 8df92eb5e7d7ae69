#include "ui/PowerUpObject.h"

#include "platform/core/Reflection.h"

void RegisterPowerUpObjectTypes() { mf::TypeRegistry::Instance().Component<PowerUpObject>("PowerUpObject"); }
