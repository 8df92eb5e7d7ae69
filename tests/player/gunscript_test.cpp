#include <gtest/gtest.h>

#include "levels/LevelController.h"
#include "platform/core/Log.h"
#include "platform/render/ParticleSystem.h"
#include "player/ParticleManager.h"
#include "platform/core/Engine.h"
#include "player/GunScript.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/VibrationManager.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace {

class GunScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameMaster::ResetRecord();
    for (int g = 0; g <= 9; ++g) (*GameMaster::gunUpgrades)[g] = GunData{};
    engine = std::make_unique<Engine>();
    engine->CreateGameObject("GameController")->AddComponent<GameController>();
    GameObject* lcObj = engine->CreateGameObject("LevelController");
    lcObj->SetActive(false);  // its own lifecycle stays out of these tests
    LevelController::_instance = lcObj->AddComponent<LevelController>();
    player = engine->CreateGameObject("Player")->AddComponent<PlayerController>();
    LevelController::_instance->currentPlayer = player;
    gun = engine->CreateGameObject("Gun")->AddComponent<GunScript>();
  }
  void TearDown() override {
    engine.reset();
    LevelController::_instance = nullptr;
    GameMaster::ResetRecord();
  }
  std::unique_ptr<Engine> engine;
  PlayerController* player = nullptr;
  GunScript* gun = nullptr;
};

TEST_F(GunScriptTest, PowerNextPowerAndPriceFollowTheUpgradeLevel) {
  struct Case {
    int baseGunPower;
    float powerMultiplier;
    int baseMoney, moneyMultiplier;
    int level;  // the record's upgrade level of the gun
    int power, next, price;
  } cases[] = {
      {15, 1, 100, 100, 1, 16, 17, 200},     // defaults, never upgraded
      {15, 1, 100, 100, 4, 19, 20, 500},
      {15, 1.5f, 100, 100, 1, 16, 18, 200},  // 16.5 and 18: floored
      {15, 1.5f, 100, 100, 2, 18, 19, 300},  // 18 and 19.5
      {40, 0.25f, 250, 75, 3, 40, 41, 475},  // 40.75 and 41
  };
  for (const Case& c : cases) {
    gun->infos.gunNumber = 3;
    gun->infos.baseGunPower = c.baseGunPower;
    gun->infos.powerMultiplier = c.powerMultiplier;
    gun->infos.baseMoney = c.baseMoney;
    gun->infos.moneyMultiplier = c.moneyMultiplier;
    (*GameMaster::gunUpgrades)[3].power = c.level;
    SCOPED_TRACE(testing::Message() << "base " << c.baseGunPower << " x" << c.powerMultiplier << " level " << c.level);
    EXPECT_EQ(gun->GetGunPower(), c.power);
    EXPECT_EQ(gun->GetGunNextPower(), c.next);
    EXPECT_EQ(gun->GetMoneyAmount(), c.price);
  }
  // Another gun's upgrades are not this gun's.
  (*GameMaster::gunUpgrades)[3].power = 1;
  (*GameMaster::gunUpgrades)[4].power = 9;
  EXPECT_EQ(gun->GetGunPower(), 40);
}

TEST_F(GunScriptTest, MinigunKillsAnyTargetInSixHits) {
  gun->model = GunModel::minigun;
  EXPECT_EQ(gun->GetGunPower(), 0) << "no target";
  auto* zombie = engine->CreateGameObject("Zombie")->AddComponent<EnemyScript>();
  player->currentEnemy = zombie;
  for (int maxHealth : {100, 350, 5}) {
    zombie->maxHealth = maxHealth;
    EXPECT_EQ(gun->GetGunPower(), maxHealth / 6) << maxHealth;
  }
  EXPECT_EQ(gun->GetGunNextPower(), 17) << "the station still shows the upgrade formula";
}

TEST_F(GunScriptTest, FireRateHalvesWithThePowerUp) {
  gun->infos.baseFireRate = 0.4f;
  EXPECT_FLOAT_EQ(gun->GetFireRate(), 0.4f);
  LevelController::_instance->onFireRate = true;
  EXPECT_FLOAT_EQ(gun->GetFireRate(), 0.2f);
  LevelController::_instance = nullptr;
  EXPECT_FLOAT_EQ(gun->GetFireRate(), 0.4f) << "no level controller: no power-up";
}

TEST_F(GunScriptTest, AimLayerByModel) {
  const std::pair<GunModel, int> layers[] = {
      {GunModel::rifle, 2}, {GunModel::colt, 3}, {GunModel::shotgun, 4}, {GunModel::sniper, 2},
      {GunModel::uzi, 5},   {GunModel::rpg, 4},  {GunModel::minigun, 2}, {static_cast<GunModel>(9), 0},
  };
  for (auto [model, layer] : layers) {
    gun->model = model;
    EXPECT_EQ(gun->GetWeight(), layer) << static_cast<int>(model);
  }
}

// A shot flashes, sends bulletCount tracers along the muzzle (not toward the
// target), plays the impact at the target and vibrates. With no tracer left
// in the pool, or none asked for, the rest still happens.
TEST_F(GunScriptTest, ShootPlaysTheEffectsAndTracersLeaveAlongTheMuzzle) {
  GameObject* fx = engine->CreateGameObject("Effects");
  auto* pm = fx->AddComponent<ParticleManager>();
  for (int i = 0; i < 2; ++i) {
    GameObject* b = engine->CreateGameObject("Bullet", fx->transform());
    b->SetActive(false);
    b->AddComponent<BulletScript>()->bullet = engine->CreateGameObject("Tracer", b->transform())->transform();
    pm->bullets.emplace_back(b);
  }
  engine->CreateGameObject("Vibration")->AddComponent<VibrationManager>();
  GameObject* muzzle = engine->CreateGameObject("Muzzle", gun->transform());
  muzzle->transform()->position({0, 1, 0});
  muzzle->transform()->eulerAngles({0, 90, 0});  // pointing +x
  gun->bulletPos = muzzle->transform();
  gun->fireParticle = engine->CreateGameObject("Flash", muzzle->transform())->AddComponent<ParticleSystem>();
  gun->endParticle = engine->CreateGameObject("Impact")->AddComponent<ParticleSystem>();
  gun->model = GunModel::shotgun;
  auto flying = [&] {
    int n = 0;
    for (auto& b : pm->bullets) n += b->activeSelf();
    return n;
  };
  const struct {
    int bulletCount;
    int flyingAfter;
  } cases[] = {{1, 1}, {3, 2}, {2, 2}, {0, 2}};  // the pool holds two
  int vibrations = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.bulletCount);
    gun->infos.bulletCount = c.bulletCount;
    gun->fireParticle->Stop(true, true);
    gun->endParticle->Stop(true, true);
    LogCapture log;
    EXPECT_EQ(gun->Shoot({0, 1, 9}), 4);
    EXPECT_TRUE(gun->fireParticle->isPlaying());
    EXPECT_TRUE(gun->endParticle->isPlaying());
    EXPECT_EQ(gun->endParticle->transform()->position(), Vector3(0, 1, 9));
    EXPECT_EQ(flying(), c.flyingAfter);
    vibrations += log.Contains("vibrate");
  }
  EXPECT_EQ(vibrations, 4);
  for (auto& b : pm->bullets) {
    Vector3 f = b->transform()->forward();
    EXPECT_GT(f.x, 0.9f) << "along the muzzle, within the spread";
  }
}

}  // namespace
