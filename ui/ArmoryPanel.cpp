#include "ui/ArmoryPanel.h"

#include "platform/core/Reflection.h"

void RegisterArmoryPanelTypes() { mf::TypeRegistry::Instance().Component<ArmoryPanel>("ArmoryPanel"); }
