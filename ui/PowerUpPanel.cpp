#include "ui/PowerUpPanel.h"

#include "platform/core/Reflection.h"
#include "ui/PowerUpObject.h"

// `power` is set by the window manager, not authored.
void RegisterPowerUpPanelTypes() { mf::TypeRegistry::Instance().Component<PowerUpPanel>("PowerUpPanel"); }
