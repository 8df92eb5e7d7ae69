#pragma once
// A gun in the character's hands: its catalogue entry, the values derived
// from it and the progress record, and the look and feel of one shot.
#include "game/Enums.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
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
  // The same for a gun of the catalogue, before any of it is spawned.
  static int MoneyAmount(const GunInfo& info);
  // The aim layer of the model.
  int GetWeight() const;
  // Plays the shot's effects toward endPos (flash, tracers along the muzzle,
  // impact, vibration) and returns the aim layer. The damage is dealt by the
  // player controller.
  int Shoot(const mf::Vector3& endPos);
};

void RegisterGunScriptTypes();
