/*
 * Registers InGameScript with its gun-holder list, so that content can fill the slots.
 */
#include "ui/InGameScript.h"

#include "platform/core/Reflection.h"
#include "ui/GunHolderButton.h"

void RegisterInGameScriptTypes() {
  mf::TypeRegistry::Instance().Component<InGameScript>("InGameScript").Field("gunHolders", &InGameScript::gunHolders);
}
