#pragma once
// The in-game panel: the two gun-holder buttons.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class GunHolderButton;

class InGameScript : public mf::Behaviour {
 public:
  std::vector<mf::Ref<GunHolderButton>> gunHolders;
};

void RegisterInGameScriptTypes();
