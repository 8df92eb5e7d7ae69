/*
 * Drives the gun holder buttons and the level-complete payout, and registers these together with
 * the station panel types. SetBtn draws a slot from the guns in hand kept in GameMaster, while
 * OnClick passes the slot's number to GameController. LevelCompletePanel computes its amount when
 * enabled; GetDouble or GoToNextLevel then pays it once, guarded by paid_, and moves to the next
 * level.
 */
#include "ui/Panels.h"

#include <string>

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/MethodRegistry.h"
#include "progress/AbbrevationUtility.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"

using namespace mf;

// --- GunHolderButton ------------------------------------------------------------

void GunHolderButton::SetBtn(std::shared_ptr<Sprite> _img) {
  if (Image* img = pic.Get()) img->sprite(std::move(_img));
  else Log::WarningF("GunHolderButton ", holderNum, ": 'pic' is not set; the gun picture is not shown");

  const auto& guns = GameMaster::inHandGuns;
  // A holder is selected when the gun in its slot has the current gun's number. With guns {3, 7}
  // in hand and current number 7, holder 1 is selected and holder 0 is not. A missing list or a
  // holderNum outside it counts as not selected, and the range test must come before the index.
  const bool selected = guns && holderNum >= 0 && holderNum < static_cast<int>(guns->size()) &&
                        GameMaster::currentGunNumber == (*guns)[holderNum];
  if (GameObject* border = selectBorder.Get()) border->SetActive(selected);
  if (Transform* t = holderTrans.Get()) {
    // Ends a move still running on this transform, so that a quick change of guns does not leave
    // two tweens pulling it to different heights.
    Tweens::Kill(t);
    // Both targets are absolute local positions, so repeated calls do not add up. The rest
    // position is the local origin, which means any authored offset of holderTrans is lost.
    // OutBack overshoots the 30 units briefly before settling.
    if (selected) Tweens::LocalMove(t, {0, 30, 0}, 0.25f).Ease(Ease::OutBack);
    else Tweens::LocalMove(t, {0, 0, 0}, 0.2f).Ease(Ease::OutSine);
  }
}

void GunHolderButton::OnClick() {
  // Passes the slot index, not the gun's number. The button does not redraw itself here; its look
  // changes only when SetBtn is called.
  if (GameController::_instance) GameController::_instance->SetGun(holderNum);
  else Log::WarningF("GunHolderButton ", holderNum, ": no GameController; the gun is not switched");
}

// --- WindowQuestPointer -----------------------------------------------------------

void WindowQuestPointer::ClearAll() {}

// --- LevelCompletePanel -----------------------------------------------------------

void LevelCompletePanel::OnEnable() {
  // Each enabling opens a new payment, and the amount is computed afresh below.
  paid_ = false;
  int kills = 0;
  LevelController* lc = LevelController::_instance;
  if (LevelScript* level = lc ? lc->currentLevel.Get() : nullptr) kills = level->enemyDieCount;
  else Log::Warning("LevelCompletePanel: no current level; the earnings count no kills");

  // The record's level has already moved on to the next level here.
  amount_ = kills * (GameMaster::level + 9);
  // With 10 kills and a stored level of 4, the amount is 10 * (4 + 9) = 130, and the triple text
  // shows 390.
  if (Text* t = zombieKillTxt.Get()) t->text(std::to_string(kills));
  if (Text* t = earningTxt.Get()) t->text(AbbrevationUtility::AbbreviateNumber(amount_));
  if (Text* t = earningx3Txt.Get()) t->text(AbbrevationUtility::AbbreviateNumber(amount_ * 3));
}

void LevelCompletePanel::WatchAd() {
  // Leaves paid_ and the amount untouched, so the plain continue button still pays afterwards.
  Log::Info("LevelCompletePanel: rewarded adverts come later; the triple earnings are not offered yet");
}

void LevelCompletePanel::GetDouble() {
  if (paid_) return;
  // Set before paying and moving on, so neither this method nor GoToNextLevel can pay again until
  // the panel is next enabled.
  paid_ = true;
  if (GameController::_instance) GameController::_instance->AddMoney(amount_ * 3);
  else Log::Warning("LevelCompletePanel: no GameController; the earnings are not paid");
  NextLevel();
}

void LevelCompletePanel::GoToNextLevel() {
  if (paid_) return;
  paid_ = true;
  if (GameController::_instance) GameController::_instance->AddMoney(amount_);
  else Log::Warning("LevelCompletePanel: no GameController; the earnings are not paid");
  NextLevel();
}

void LevelCompletePanel::NextLevel() {
  // Does not look at paid_; the callers above pay first.
  if (LevelController::_instance) LevelController::_instance->GoToNextLevel();
  else Log::Warning("LevelCompletePanel: no LevelController; cannot go to the next level");
}

// --- registration -----------------------------------------------------------------

void RegisterPanelTypes() {
  auto& reg = TypeRegistry::Instance();
  reg.Component<GunHolderButton>("GunHolderButton")
      .Field("holderNum", &GunHolderButton::holderNum)
      .Field("pic", &GunHolderButton::pic)
      .Field("holderTrans", &GunHolderButton::holderTrans)
      .Field("selectBorder", &GunHolderButton::selectBorder)
      .Field("plus", &GunHolderButton::plus);
  // These types are registered without fields, so they take no authored values.
  reg.Component<GunUpgradePanel>("GunUpgradePanel");
  reg.Component<HealthUpgradePanel>("HealthUpgradePanel");
  reg.Component<ArmoryPanel>("ArmoryPanel");
  reg.Component<CarUIScript>("CarUIScript");
  reg.Component<PowerUpPanel>("PowerUpPanel");  // `power` is set by the window manager, not authored
  reg.Component<PowerUpObject>("PowerUpObject");
  reg.Component<WindowQuestPointer>("WindowQuestPointer");
  reg.Component<LevelCompletePanel>("LevelCompletePanel")
      .Field("zombieKillTxt", &LevelCompletePanel::zombieKillTxt)
      .Field("earningTxt", &LevelCompletePanel::earningTxt)
      .Field("earningx3Txt", &LevelCompletePanel::earningx3Txt);

  MethodRegistry::Register<GunHolderButton>("OnClick", &GunHolderButton::OnClick);
  MethodRegistry::Register<GunHolderButton>("OnTap", &GunHolderButton::OnTap);
  MethodRegistry::Register<LevelCompletePanel>("GoToNextLevel", &LevelCompletePanel::GoToNextLevel);
  MethodRegistry::Register<LevelCompletePanel>("WatchAd", &LevelCompletePanel::WatchAd);
}
