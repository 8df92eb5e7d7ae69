#pragma once
// The power-up offer panel: the offered pick-up's title and description and
// a take button, free for the first minigun and for an advert otherwise.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class Text;
}  // namespace mf
class PowerUpObject;

class PowerUpPanel : public mf::Behaviour {
 public:
  // Set by the window manager before the panel is activated.
  mf::Ref<PowerUpObject> power;
  // Authored.
  mf::Ref<mf::Text> btnTxt;
  mf::Ref<mf::GameObject> ad;
  mf::Ref<mf::GameObject> free;
  mf::Ref<mf::Text> titleTxt;
  mf::Ref<mf::Text> descTxt;

  void OnEnable() override;
  void ShowReward();

 private:
  bool FreeMinigun() const;
};

void RegisterPowerUpPanelTypes();
