#pragma once
// The gun upgrade station's panel: one bar per gun in hand with its level,
// powers, fire rate and the price of the next power level.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Image;
class Text;
}  // namespace mf
class GunScript;
class GunUpgradePanel;

class GunUpgradeBar : public mf::Behaviour {
 public:
  // Authored.
  mf::Ref<mf::Image> gunPic;
  mf::Ref<mf::Text> gunName;
  mf::Ref<mf::Text> levelTxt;
  mf::Ref<mf::Text> amountTxt;
  mf::Ref<mf::Text> currentPowerTxt;
  mf::Ref<mf::Text> nextPowerTxt;
  mf::Ref<mf::Text> fireRateTxt;
  mf::Ref<GunUpgradePanel> gunPanel;

  mf::Ref<GunScript> currentGun;

  void SetButton(GunScript* _gun);
  void Upgrade();
  void UpgradeAnim() {}
};

class GunUpgradePanel : public mf::Behaviour {
 public:
  std::vector<mf::Ref<GunUpgradeBar>> bars;  // authored: slot 0, slot 1
  mf::Ref<GunScript> currentGun;

  void OnEnable() override { SetAll(); }
  void SetAll();
  bool UpgradeGun(GunScript* _gun);

 private:
  // The catalogue's stats of gun `num` on a hidden gun of this panel's own
  // (a template's gun has no script until it is built).
  GunScript* GunFor(size_t slot, int num);
  std::vector<mf::Ref<GunScript>> probes_;
};

void RegisterGunUpgradePanelTypes();
