#pragma once
// The on-screen joystick. Built later.
#include "platform/core/Component.h"

class FloatingJoystick : public mf::Behaviour {};

void RegisterFloatingJoystickTypes();
