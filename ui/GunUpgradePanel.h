#pragma once
// The gun upgrade station's panel. Its contents come later.
#include "platform/core/Component.h"

class GunUpgradePanel : public mf::Behaviour {};

void RegisterGunUpgradePanelTypes();
