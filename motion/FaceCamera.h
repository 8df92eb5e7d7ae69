#pragma once
// Turns its object to look at the main camera every frame, with the world x
// axis as the up hint.
#include "platform/core/Component.h"

class FaceCamera : public mf::Behaviour {
 public:
  void Update() override;
};
