#include "levels/CaveScript.h"

#include "platform/core/Reflection.h"

void RegisterCaveScriptTypes() { mf::TypeRegistry::Instance().Component<CaveScript>("CaveScript"); }
