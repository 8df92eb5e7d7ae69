#include "player/FloatingJoystick.h"

#include "platform/core/Reflection.h"

void RegisterFloatingJoystickTypes() { mf::TypeRegistry::Instance().Component<FloatingJoystick>("FloatingJoystick"); }
