/*
 * Turns the player's touch on a pick-up into its effect, at once or through the offer window. With
 * showRV set, entering opens the window and leaving closes it; otherwise entering calls StartPower
 * directly. StartPower runs once, reports the model and position to LevelController and destroys
 * the object.
 */
#include "ui/PowerUpObject.h"

#include "levels/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "progress/GameMaster.h"
#include "ui/WindowManager.h"

using namespace mf;

void PowerUpObject::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag("Player") || started_) return;
  if (showRV) {
    if (WindowManager::_instance) WindowManager::_instance->ShowPowerUp(this);
  } else {
    StartPower();
  }
}

void PowerUpObject::OnTriggerExit(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  if (WindowManager::_instance) WindowManager::_instance->ClosePowerUp();
}

void PowerUpObject::StartPower() {
  if (started_) return;
  started_ = true;
  // PowerUpPanel offers a minigun free only while this count is 0, so every minigun started, free
  // or not, ends the free offer.
  if (model == PowerUpModel::miniGun) ++GameMaster::minigunCount;
  if (WindowManager::_instance) WindowManager::_instance->ClosePowerUp();
  if (LevelController::_instance) LevelController::_instance->OnGetPowerup(model, transform()->position());
  else Log::Warning("PowerUpObject: no LevelController; the power-up has no effect");
  Destroy(gameObject());
}

void RegisterPowerUpObjectTypes() {
  TypeRegistry::Instance()
      .Component<PowerUpObject>("PowerUpObject")
      .Field("model", &PowerUpObject::model)
      .Field("title", &PowerUpObject::title)
      .Field("desc", &PowerUpObject::desc)
      .Field("showRV", &PowerUpObject::showRV);
}
