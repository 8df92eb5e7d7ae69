#pragma once
// Culls the renderers below an object as one. Each camera first tests a
// sphere around the object's position: when it is out of view, every renderer
// below (the object's own included, down to the next group) is culled without
// its transform or bounds being read; otherwise each is culled on its own.
//
// The radius must hold the bounds of every renderer below in every pose they
// can take (animation, a ragdoll hanging from the object's body), measured
// with a margin. A renderer whose bounds are found outside it turns the group
// off for good, with a warning: it then costs what it saves, never a wrong cull.
#include <cstdint>

#include "platform/core/Component.h"

namespace mf {

class CullGroup final : public Behaviour {
 public:
  float radius = 1.f;  // metres at the object's scale 1 (grows with its largest world scale)

  void OnEnable() override;
  void OnDisable() override;
  static void RegisterType();

 private:
  friend class RenderSystem;
  uint32_t slot_ = UINT32_MAX;  // in the render system's group table while enabled
};

}  // namespace mf
