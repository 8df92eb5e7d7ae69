#pragma once
// The health and tank capacity station's panel. Its contents come later.
#include "platform/core/Component.h"

class HealthUpgradePanel : public mf::Behaviour {};

void RegisterHealthUpgradePanelTypes();
