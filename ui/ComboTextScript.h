#pragma once
// The car level's combo caption: pops up over a rammed zombie as "x" and the
// count with a splash of blood drops, and shrinks away when the combo ends.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class RectTransform;
class Text;
class Transform;
}  // namespace mf

class ComboTextScript : public mf::Behaviour {
 public:
  mf::Ref<mf::Text> comboTxt;
  std::vector<mf::Ref<mf::Transform>> bloodDrips;
  // What is placed, scaled, shown and hidden.
  mf::Ref<mf::RectTransform> pos;

  void SetText(int _count, mf::Transform* _3dPos);
  void FadeIn();
  void FadeOut();
};

void RegisterComboTextTypes();
