#pragma once
// Runs the Animators, then the aim rigs, after Update and the tweens of the
// frame (so parameters and layer weights set this frame show this frame), in
// the order they were enabled.
#include <vector>

#include "platform/core/Engine.h"

namespace mf {

class Animator;
class AimRig;

class AnimSystem final : public EngineSystem {
 public:
  explicit AnimSystem(Engine&) {}
  int Priority() const override { return SystemOrder::Animation; }
  void AfterUpdate() override;
  void Tick(float dt);

  void Add(Animator& a);
  void Remove(Animator& a);
  void Add(AimRig& r);
  void Remove(AimRig& r);
  size_t AnimatorCount() const { return animators_.size(); }

 private:
  std::vector<Animator*> animators_;  // removed in OnDisable, so never dangling
  std::vector<AimRig*> rigs_;
};

}  // namespace mf
