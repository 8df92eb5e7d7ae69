/*
 * Swings the local Euler angles around startRot with an independent wave per axis, computed afresh
 * from the game time each frame.
 */
#include "motion/SineRotate.h"

#include <cmath>

#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

using namespace mf;

void SineRotate::Update() {
  // While stopped, the object keeps its last angles but game time runs on, so switching back on
  // jumps to wherever the wave is then.
  if (!isStart) return;
  Vector3 angles;
  for (int i = 0; i < 3; ++i) {
    float s = amount * Wave(startTimeAdder[i], rotSpeed[i]);
    if (isABS) s = std::fabs(s);
    // With startRot 10, rotAxis 30 and s = -0.5 the angle is 10 - 15 = -5; with isABS s becomes
    // 0.5 and the angle 25.
    angles[i] = startRot[i] + rotAxis[i] * s;
  }
  transform()->localEulerAngles(angles);
}

void RegisterSineRotateTypes() {
  // The base's fields are registered on the concrete type: SinClass is never authored alone.
  TypeRegistry::Instance()
      .Component<SineRotate>("SineRotate")
      .Field<bool>("isStart", &SineRotate::isStart)
      .Field<float>("amount", &SineRotate::amount)
      .Field("startRot", &SineRotate::startRot)
      .Field("rotAxis", &SineRotate::rotAxis)
      .Field("rotSpeed", &SineRotate::rotSpeed)
      .Field("startTimeAdder", &SineRotate::startTimeAdder)
      .Field("isABS", &SineRotate::isABS);
}
