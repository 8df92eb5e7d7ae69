/*
 * Derives a gun's power, price and firing interval from its catalogue entry and the saved upgrade
 * level, and plays the effects of a shot. The values are worked out on each call and not cached,
 * so an upgrade or power-up shows at the next query. Shoot checks neither the interval nor the
 * damage; its caller has to.
 */
#include "player/GunScript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/Saturate.h"
#include "levels/LevelController.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/render/ParticleSystem.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "progress/GameMaster.h"
#include "services/AudioManager.h"
#include "services/VibrationManager.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace {

// The gun's upgrade level in the record (1: never upgraded).
int UpgradeLevel(int gunNumber) { return GameController::GunUpgradeLevel(gunNumber); }

// In double and clamped: a saved upgrade level can be anything.
int PowerAt(const GunInfo& info, int level) {
  // Base 10 with multiplier 2.5 at level 3 gives 17.5, floored to 17. The clamp must come before
  // the cast, since converting an out-of-range double to int is undefined.
  double power = std::floor(double(info.baseGunPower) + double(info.powerMultiplier) * double(level));
  constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<int>(std::clamp(power, lo, hi));
}

}  // namespace

float GunScript::GetFireRate() const {
  bool fast = LevelController::_instance && LevelController::_instance->onFireRate;
  return fast ? infos.baseFireRate / 2 : infos.baseFireRate;
}

int GunScript::GetGunPower() const {
  // The minigun ignores the upgrade level; its answer depends on whom the player targets at the
  // moment of the call.
  if (model == GunModel::minigun) {
    // Six hits kill any zombie; with no target there is nothing to hurt.
    LevelController* lc = LevelController::_instance;
    PlayerController* player = lc ? lc->currentPlayer.Get() : nullptr;
    EnemyScript* target = player ? player->currentEnemy.Get() : nullptr;
    return target ? target->maxHealth / 6 : 0;
  }
  return PowerAt(infos, UpgradeLevel(infos.gunNumber));
}

int GunScript::GetGunNextPower() const { return PowerAt(infos, SaturatingAdd(UpgradeLevel(infos.gunNumber), 1)); }

int GunScript::GetMoneyAmount() const { return MoneyAmount(infos); }

// The price grows by one multiplier per level: base 100 and multiplier 50 cost 150 at level 1 and
// 200 at level 2.
int GunScript::MoneyAmount(const GunInfo& info) {
  return SaturatingAdd(info.baseMoney, SaturatingMul(info.moneyMultiplier, UpgradeLevel(info.gunNumber)));
}

int GunScript::GetWeight() const {
  switch (model) {
    case GunModel::rifle: return 2;
    case GunModel::colt: return 3;
    case GunModel::shotgun: return 4;
    case GunModel::sniper: return 2;
    case GunModel::uzi: return 5;
    case GunModel::rpg: return 4;
    case GunModel::minigun: return 2;
  }
  // Reached only by a model value outside the cases above.
  return 0;
}

int GunScript::Shoot(const Vector3& endPos) {
  if (ParticleSystem* flash = fireParticle.Get()) flash->Play(true);
  // Tracers leave along the muzzle, not toward the target: they only show the shot.
  if (infos.bulletCount >= 1 && bulletPos && ParticleManager::_instance) {
    // The second point lies one step ahead of the muzzle and serves only as a direction; endPos
    // places the impact effect alone.
    Vector3 from = bulletPos->position();
    ParticleManager::_instance->ShootBullet(from, from + bulletPos->forward(), infos.bulletCount);
  }
  if (ParticleSystem* impact = endParticle.Get()) {
    impact->transform()->position(endPos);
    impact->Play(true);
  }
  if (VibrationManager::_instance) VibrationManager::_instance->Vibrate(haptic);
  AudioManager::Play("shot", model);
  return GetWeight();
}

void RegisterGunScriptTypes() {
  TypeRegistry::Instance()
      .Component<GunScript>("GunScript")
      .Field("model", &GunScript::model)
      .Field("infos", &GunScript::infos)
      .Field("haptic", &GunScript::haptic)
      .Field("bulletPos", &GunScript::bulletPos)
      .Field("fireParticle", &GunScript::fireParticle)
      .Field("endParticle", &GunScript::endParticle);
}
