#pragma once
// Draws a rope once, at start, through its authored points (world positions
// at that moment; later movement of the points is not followed).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class LineRenderer;
class Transform;
}  // namespace mf

class RopeScript : public mf::Behaviour {
 public:
  // Authored.
  mf::Ref<mf::LineRenderer> line;
  std::vector<mf::Ref<mf::Transform>> points;

  void Start() override;
};

void RegisterRopeScriptTypes();
