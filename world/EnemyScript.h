#pragma once
// A zombie. For now only what the level flow and the economy read.
#include "platform/core/Component.h"

class EnemyScript : public mf::Behaviour {
 public:
  int maxHealth = 100;
  float tmpPosTimer = 0;
};

void RegisterEnemyScriptTypes();
