/*
 * Writes the identity quaternion (w comes first) as the world rotation, cancelling any parent's
 * turn.
 */
#include "motion/DefaultRotate.h"

#include "platform/core/Transform.h"

void DefaultRotate::Update() { transform()->rotation(mf::Quaternion{1, 0, 0, 0}); }
