#pragma once
// The on-screen joystick: a rectangle under a pixel canvas anchored at the
// lower-left corner, with a knob centred in it. Its anchored position is a
// screen position in pixels; the knob's is its offset from the centre.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class RectTransform;
}

class FloatingJoystick : public mf::Behaviour {
 public:
  mf::Ref<mf::RectTransform> knob;  // authored

  void Awake() override;
  // The joystick's own rectangle (filled from its object at creation).
  mf::RectTransform* rect() const;

 private:
  mf::Ref<mf::RectTransform> rect_;
};

void RegisterFloatingJoystickTypes();
