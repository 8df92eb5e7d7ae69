#include "ui/HealthUpgradePanel.h"

#include "platform/core/Reflection.h"

void RegisterHealthUpgradePanelTypes() { mf::TypeRegistry::Instance().Component<HealthUpgradePanel>("HealthUpgradePanel"); }
