#pragma once
// Scrolls the texture of its object's mesh: the "_MainTex" offset of the
// renderer's own material copy grows by (xSpeed, ySpeed) per second. The
// offsets are never wrapped; the texture repeats, so only their fraction shows.
#include <memory>

#include "platform/core/Component.h"

namespace mf {
class Material;
}

class ScrollingTexture : public mf::Behaviour {
 public:
  float xSpeed = 0;  // texture units per second
  float ySpeed = 0;

  void Start() override;
  void Update() override;

  float xOffset() const { return xOffset_; }
  float yOffset() const { return yOffset_; }

 private:
  std::shared_ptr<mf::Material> currentMat_;  // this renderer's copy: others keep theirs still
  float xOffset_ = 0, yOffset_ = 0;
};
