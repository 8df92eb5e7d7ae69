/*
 * Works out a finished level's earnings, shows them and pays them once, single or triple, before
 * moving on. ShowEarnings fixes the amount and clears paid_; GoToNextLevel and GetDouble both test
 * that flag, pay through Pay and then call NextLevel. WatchAd only requests the advert and pays
 * nothing itself.
 */
#include "ui/LevelCompletePanel.h"

#include <string>

#include "game/Saturate.h"
#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/MethodRegistry.h"
#include "progress/AbbrevationUtility.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AdvertisementManager.h"

using namespace mf;

// With 12 kills and a stored level of 4, the amount is 12 * (4 + 9) = 156, and the triple text
// shows 468. Without a current level both are 0.
void LevelCompletePanel::ShowEarnings() {
  paid_ = false;
  int kills = 0;
  LevelController* lc = LevelController::_instance;
  if (LevelScript* level = lc ? lc->currentLevel.Get() : nullptr) kills = level->enemyDieCount;
  else Log::Warning("LevelCompletePanel: no current level; the earnings count no kills");

  // The record's level has already moved on to the next level here.
  amount_ = SaturatingMul(kills, SaturatingAdd(GameMaster::level, 9));
  if (Text* t = zombieKillTxt.Get()) t->text(std::to_string(kills));
  if (Text* t = earningTxt.Get()) t->text(AbbrevationUtility::AbbreviateNumber(amount_));
  if (Text* t = earningx3Txt.Get()) t->text(AbbrevationUtility::AbbreviateNumber(SaturatingMul(amount_, 3)));
}

void LevelCompletePanel::WatchAd() {
  // Once the earnings are paid, an advert could add nothing, because GetDouble would return at
  // once.
  if (paid_) return;
  if (AdvertisementManager::_Instance) AdvertisementManager::_Instance->ShowReward("completex3");
  else Log::Warning("LevelCompletePanel: no AdvertisementManager; the triple earnings are not offered");
}

void LevelCompletePanel::GetDouble() {
  if (paid_) return;
  // Pays three times the amount, the same figure that earningx3Txt shows.
  Pay(SaturatingMul(amount_, 3));
  NextLevel();
}

void LevelCompletePanel::GoToNextLevel() {
  if (paid_) return;
  Pay(amount_);
  NextLevel();
}

void LevelCompletePanel::Pay(int money) {
  // Set before the money is added, and also when there is no GameController, so a failed payment
  // is not retried.
  paid_ = true;
  if (GameController::_instance) GameController::_instance->AddMoney(money);
  else Log::Warning("LevelCompletePanel: no GameController; the earnings are not paid");
}

// Has no paid_ check of its own: calling it directly moves on without paying.
void LevelCompletePanel::NextLevel() {
  if (LevelController::_instance) LevelController::_instance->GoToNextLevel();
  else Log::Warning("LevelCompletePanel: no LevelController; cannot go to the next level");
}

void RegisterLevelCompletePanelTypes() {
  TypeRegistry::Instance()
      .Component<LevelCompletePanel>("LevelCompletePanel")
      .Field("zombieKillTxt", &LevelCompletePanel::zombieKillTxt)
      .Field("earningTxt", &LevelCompletePanel::earningTxt)
      .Field("earningx3Txt", &LevelCompletePanel::earningx3Txt);
  MethodRegistry::Register<LevelCompletePanel>("GoToNextLevel", &LevelCompletePanel::GoToNextLevel);
  MethodRegistry::Register<LevelCompletePanel>("WatchAd", &LevelCompletePanel::WatchAd);
}
