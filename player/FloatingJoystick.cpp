/*
 * Looks up the joystick's own rectangle once in Awake and hands it out through rect(), so there is
 * nothing to return before Awake has run. A missing rectangle or knob is logged and the object
 * carries on.
 */
#include "player/FloatingJoystick.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/ui/RectTransform.h"

using namespace mf;

void FloatingJoystick::Awake() {
  rect_ = gameObject()->GetComponent<RectTransform>();
  if (!rect_) Log::ErrorF("FloatingJoystick '", gameObject()->name, "' has no RectTransform; it cannot be placed");
  if (!knob) Log::ErrorF("FloatingJoystick '", gameObject()->name, "': 'knob' is not set");
}

RectTransform* FloatingJoystick::rect() const { return rect_.Get(); }

void RegisterFloatingJoystickTypes() {
  TypeRegistry::Instance().Component<FloatingJoystick>("FloatingJoystick").Field("knob", &FloatingJoystick::knob);
}
