#pragma once
// The car level's interface: the driving time left, the fury bar (combo or
// grinder), the kill count and the combo caption.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Image;
class Text;
}  // namespace mf

class ComboTextScript;

class CarUIScript : public mf::Behaviour {
 public:
  // Authored.
  mf::Ref<ComboTextScript> comboTxt;
  mf::Ref<mf::Image> bar;      // fill: driving time left
  mf::Ref<mf::Image> furyBar;  // fill: combo, or grinder time left
  mf::Ref<mf::Text> killTxt;

  // Shows the current level's kill count with a little pop.
  void SetText();
};

void RegisterCarUIScriptTypes();
