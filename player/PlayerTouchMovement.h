#pragma once
// Turns one finger into the character's walking. For now only the tracked
// finger, which the level flow releases.
#include <cstdint>

#include "platform/core/Component.h"

class PlayerTouchMovement : public mf::Behaviour {
 public:
  // Id of the finger that drives the joystick (0: none).
  uint64_t movementFinger = 0;
};

void RegisterPlayerTouchMovementTypes();
