#include "world/FuelPoint.h"

#include <string>

#include "levels/LevelController.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tweens.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "progress/GameMaster.h"
#include "services/AudioManager.h"
#include "world/WorldLinks.h"

using namespace mf;

namespace {
constexpr float kLabelSeconds = 0.2f;
const Vector3 kChest{0, 1, 0};

void ScaleLabel(TextMesh* label, float to) {
  if (!label) return;
  Tweens::Kill(label->transform());
  Tweens::Scale(label->transform(), to, kLabelSeconds).Ease(Ease::OutSine);
}
}  // namespace

void FuelPoint::Start() { SetFuel(); }

void FuelPoint::SetFuel() {
  if (!fuelTxt) return;
  int goal = FuelGoal();
  if (GameMaster::currentFuelAmount >= goal || isComplete)
    fuelTxt->text("Full");
  else
    fuelTxt->text(std::to_string(GameMaster::currentFuelAmount) + "/" + std::to_string(goal));
}

void FuelPoint::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player")) return;
  maxTime = kStartInterval;
  ScaleLabel(fuelTxt.Get(), 1.5f);
}

void FuelPoint::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Player")) ScaleLabel(fuelTxt.Get(), 1);
}

void FuelPoint::OnTriggerStay(Collider& other) {
  if (!other.CompareTag("Player") || !PlayerCanMove()) return;
  tmpTimer += Time::fixedDeltaTime;
  if (tmpTimer < maxTime) return;
  tmpTimer = 0;
  maxTime -= kSpeedUp;

  // Checked before this tick's unit: completion empties the back-pack, so the
  // last unit is never moved.
  if (GameMaster::currentFuelAmount + 1 == FuelGoal()) {
    if (LevelController::_instance) LevelController::_instance->LevelCompleteWithParticle();
    isComplete = true;
  }
  auto* player = other.GetComponentInParent<PlayerController>();
  if (player && GameMaster::currentFuelAmount < FuelGoal() && player->SpendFuel(1)) {
    GameMaster::currentFuelAmount += 1;
    AudioManager::Play("fuel_deliver");
    if (ParticleManager::_instance && fuelPos)
      ParticleManager::_instance->SendFuelBetween(player->transform()->position() + kChest, fuelPos->position());
  }
  SetFuel();
}

void RegisterFuelPointTypes() {
  TypeRegistry::Instance()
      .Component<FuelPoint>("FuelPoint")
      .Field("fuelPos", &FuelPoint::fuelPos)
      .Field("fuelTxt", &FuelPoint::fuelTxt);
}
