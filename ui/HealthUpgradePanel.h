#pragma once
// The health station's panel: a maximum-health row and a fuel-tank capacity
// row, each with its level, the value now and after, and the price.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Text;
}

class HealthUpgradeBar : public mf::Behaviour {
 public:
  mf::Ref<mf::Text> levelTxt;
  mf::Ref<mf::Text> amountTxt;
  mf::Ref<mf::Text> currentPowerTxt;
  mf::Ref<mf::Text> nextPowerTxt;

  void SetButton(int _level, int _current, int _next, int _amount);
  void UpgradeAnim() {}
};

class HealthUpgradePanel : public mf::Behaviour {
 public:
  static constexpr int kHealthPrice = 400;  // money per health level
  static constexpr int kCapPrice = 700;     // money per capacity level

  mf::Ref<HealthUpgradeBar> healthBar;
  mf::Ref<HealthUpgradeBar> capBar;

  void OnEnable() override { SetAll(); }
  void SetAll();
  void HealthUpgrade();
  void CapUpgrade();

  static int HealthPrice();
  static int CapPrice();
};

void RegisterHealthUpgradePanelTypes();
