#pragma once
// PopMove for an interface element: the anchored position of its rectangle
// from (startPos.x, startPos.y) to (endPos.x, endPos.y); z is not used.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/tween/Ease.h"

class PopMoveRect : public mf::Behaviour {
 public:
  mf::Vector3 startPos{0, 0, 0};  // canvas units
  mf::Vector3 endPos{0, 0, 0};
  mf::Ease ease = mf::Ease::Linear;
  float delay = 0;  // seconds
  float time = 0;   // seconds

  void OnEnable() override;
};
