#pragma once
// A painted hint on the ground: its holder shows once the character comes
// within 10 m, stays fully visible until the character comes within 2 m, and
// from the next frame on fades its sprites and texts toward alpha 0 (about
// half a second), staying faded while its objects stay active.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class SpriteRenderer;
class TextMesh;
}  // namespace mf

class FloorHints : public mf::Behaviour {
 public:
  static constexpr float kShowDistance = 10;  // metres
  static constexpr float kDoneDistance = 2;   // metres
  static constexpr float kFadeRate = 2;       // smoothing factor per second

  mf::Ref<mf::GameObject> holder;  // hidden until the character comes near
  std::vector<mf::Ref<mf::SpriteRenderer>> imgs;
  std::vector<mf::Ref<mf::TextMesh>> txts;

  void Update() override;
  bool isDone() const { return isDone_; }

 private:
  bool isDone_ = false;
};

void RegisterFloorHintsTypes();
