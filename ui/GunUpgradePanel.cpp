#include "ui/GunUpgradePanel.h"

#include "platform/core/Reflection.h"

void RegisterGunUpgradePanelTypes() { mf::TypeRegistry::Instance().Component<GunUpgradePanel>("GunUpgradePanel"); }
