/*
 * Displays and sells levels of maximum health and fuel capacity. Both levels are static values in
 * GameMaster, and SetAll draws the two rows from them. A purchase charges the price at the current
 * level, raises that level by one and calls SetAll, so the row shows the new values and the next
 * price.
 */
#include "ui/HealthUpgradePanel.h"

#include "game/Saturate.h"
#include "levels/LevelController.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/MethodRegistry.h"
#include "player/PlayerController.h"
#include "progress/AbbrevationUtility.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"

using namespace mf;

void HealthUpgradeBar::SetButton(int _level, int _current, int _next, int _amount) {
  if (Text* t = levelTxt.Get()) t->text("Level. " + std::to_string(_level));
  if (Text* t = currentPowerTxt.Get()) t->text(std::to_string(_current));
  if (Text* t = nextPowerTxt.Get()) t->text(std::to_string(_next));
  if (Text* t = amountTxt.Get()) t->text(AbbrevationUtility::AbbreviateNumber(_amount) + "$");
}

// The price grows in step with the level: at level 3 health costs 3 * 400 = 1200, and after that
// purchase 1600. A plain int product would overflow from health level 5,368,710 on.
int HealthUpgradePanel::HealthPrice() { return SaturatingMul(GameMaster::healthLevel, kHealthPrice); }
int HealthUpgradePanel::CapPrice() { return SaturatingMul(GameMaster::capLevel, kCapPrice); }

void HealthUpgradePanel::SetAll() {
  GameController* gc = GameController::_instance;
  if (!gc) return;
  // Argument 0 asks for the value at the present level, 1 for the value one level higher.
  if (HealthUpgradeBar* b = healthBar.Get())
    b->SetButton(GameMaster::healthLevel, gc->GetMaxHealth(0), gc->GetMaxHealth(1), HealthPrice());
  if (HealthUpgradeBar* b = capBar.Get())
    b->SetButton(GameMaster::capLevel, gc->GetPlayerMaxFuel(0), gc->GetPlayerMaxFuel(1), CapPrice());
}

void HealthUpgradePanel::HealthUpgrade() {
  GameController* gc = GameController::_instance;
  // The controller is tested first, and the level rises only after SpendMoney succeeds.
  // HealthPrice must be read before the increment, or the player would pay for the following
  // level.
  if (!gc || !gc->SpendMoney(HealthPrice())) return;
  GameMaster::healthLevel = SaturatingAdd(GameMaster::healthLevel, 1);
  SetAll();
}

void HealthUpgradePanel::CapUpgrade() {
  GameController* gc = GameController::_instance;
  // Same order as in HealthUpgrade: going from capacity level 2 to 3 costs 2 * 700 = 1400.
  if (!gc || !gc->SpendMoney(CapPrice())) return;
  GameMaster::capLevel = SaturatingAdd(GameMaster::capLevel, 1);
  SetAll();
  // Adds nothing; redraws the tank and the fuel caption against the new capacity.
  LevelController* lc = LevelController::_instance;
  if (PlayerController* p = lc ? lc->currentPlayer.Get() : nullptr) p->AddFuel(0);
}

void RegisterHealthUpgradePanelTypes() {
  auto& reg = TypeRegistry::Instance();
  reg.Component<HealthUpgradeBar>("HealthUpgradeBar")
      .Field("levelTxt", &HealthUpgradeBar::levelTxt)
      .Field("amountTxt", &HealthUpgradeBar::amountTxt)
      .Field("currentPowerTxt", &HealthUpgradeBar::currentPowerTxt)
      .Field("nextPowerTxt", &HealthUpgradeBar::nextPowerTxt);
  reg.Component<HealthUpgradePanel>("HealthUpgradePanel")
      .Field("healthBar", &HealthUpgradePanel::healthBar)
      .Field("capBar", &HealthUpgradePanel::capBar);
  MethodRegistry::Register<HealthUpgradePanel>("HealthUpgrade", &HealthUpgradePanel::HealthUpgrade);
  MethodRegistry::Register<HealthUpgradePanel>("CapUpgrade", &HealthUpgradePanel::CapUpgrade);
}
