#include "world/EnemyScript.h"

#include "platform/core/Reflection.h"

void RegisterEnemyScriptTypes() {
  mf::TypeRegistry::Instance().Component<EnemyScript>("EnemyScript").Field("maxHealth", &EnemyScript::maxHealth);
}
