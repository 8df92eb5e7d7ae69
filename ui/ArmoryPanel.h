#pragma once
// The armory's panel. Its contents come later.
#include "platform/core/Component.h"

class ArmoryPanel : public mf::Behaviour {};

void RegisterArmoryPanelTypes();
