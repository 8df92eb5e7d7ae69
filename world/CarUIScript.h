#pragma once
// The car level's interface. Built later.
#include "platform/core/Component.h"

class CarUIScript : public mf::Behaviour {};

void RegisterCarUIScriptTypes();
