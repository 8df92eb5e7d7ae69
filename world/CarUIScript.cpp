#include "world/CarUIScript.h"

#include "platform/core/Reflection.h"

void RegisterCarUIScriptTypes() { mf::TypeRegistry::Instance().Component<CarUIScript>("CarUIScript"); }
