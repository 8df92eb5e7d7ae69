#pragma once
// The car level's combo caption: pops up over a rammed zombie with "x" and the
// count and a burst of blood drops, and shrinks away when the combo ends.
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
  // Authored.
  mf::Ref<mf::Text> comboTxt;
  std::vector<mf::Ref<mf::Transform>> bloodDrips;
  mf::Ref<mf::RectTransform> pos;  // what is placed, scaled, shown and hidden

  void SetText(int _count, mf::Transform* _3dPos);
  void FadeIn();
  void FadeOut();
};

void RegisterComboTextScriptTypes();
