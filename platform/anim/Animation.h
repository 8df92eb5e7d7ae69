#pragma once
// Animation for game code: the Animator, the aim rig and their registration.
#include "platform/anim/Animator.h"

namespace mf {

// Registers AnimState, AnimLayer, Animator and AimRig with their authored
// fields. Safe to call more than once.
void RegisterAnimTypes();

}  // namespace mf
