#pragma once
// A gun in the character's hands. Here: its catalogue entry and the values
// derived from it and the progress record; the shot itself comes later.
#include "game/Enums.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "progress/GameController.h"

namespace mf {
class Transform;
class ParticleSystem;
}  // namespace mf

class GunScript : public mf::Behaviour {
 public:
  GunModel model = GunModel::rifle;
  GunInfo infos;
  TapticModel haptic = TapticModel::light;
  mf::Ref<mf::Transform> bulletPos;
  mf::Ref<mf::ParticleSystem> fireParticle;
  mf::Ref<mf::ParticleSystem> endParticle;

  // Seconds between shots; halved while the fire-rate power-up is on.
  float GetFireRate() const;
  // Damage of one shot (the minigun: the target's maxHealth / 6).
  int GetGunPower() const;
  int GetGunNextPower() const;
  // Price of the next upgrade.
  int GetMoneyAmount() const;
  // The aim layer of the model.
  int GetWeight() const;
};

void RegisterGunScriptTypes();
