#pragma once
// A cave: a side area spawned by the level controller. Built later.
#include "platform/core/Component.h"

class CaveScript : public mf::Behaviour {};

void RegisterCaveScriptTypes();
