#include "player/PlayerController.h"

#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "player/HealthScript.h"
#include "player/ZombieDetector.h"
#include "player_world.h"

using namespace mf;

namespace player_test {
namespace {

const Vector3 kAway{60, 0, 60};

// The first zombie in reach is the target and keeps it while others enter;
// any zombie leaving, target or not, hands the target to the nearest one
// left, ties to the earlier entry; a kill does the same.
TEST_F(PlayerWorld, TargetChoiceFollowsEntriesLeavesAndKills) {
  EXPECT_FLOAT_EQ(player->zDetector->Sphere()->radius(), 4) << "the rifle's range";
  struct Event {
    const char* what;  // "enter", "leave", "kill"
    const char* who;
    Vector3 at;
    const char* target;
    size_t inReach;
  } script[] = {
      {"enter", "A", {0, 0, 3.5f}, "A", 1},
      {"enter", "B", {0, 0, 2}, "A", 2},
      {"enter", "C", {1, 0, 0}, "A", 3},   // nearest, but the first keeps the role
      {"leave", "B", {}, "C", 2},          // not the target: still a new choice
      {"enter", "D", {-1, 0, 0}, "C", 3},  // as near as C
      {"enter", "E", {0, 0, -1}, "C", 4},  // as near too, later still
      {"leave", "C", {}, "D", 3},          // the tie goes to the earlier entry
      {"kill", "D", {}, "E", 2},
      {"leave", "E", {}, "A", 1},
      {"leave", "A", {}, "none", 0},
  };
  std::map<std::string, EnemyScript*> zombies;
  for (auto& e : script) {
    SCOPED_TRACE(std::string(e.what) + " " + e.who);
    if (std::string(e.what) == "enter") {
      zombies[e.who] = Zombie(e.who, e.at);
      Step();
    } else if (std::string(e.what) == "leave") {
      zombies[e.who]->transform()->position(kAway);
      Step();
    } else {
      zombies[e.who]->health = 1;  // the next shot kills
      Run(0.5f);
    }
    EXPECT_EQ(TargetName(), e.target);
    EXPECT_EQ(player->enemies.size(), e.inReach);
    if (player->currentEnemy) {
      EXPECT_EQ(player->currentEnemy->player.Get(), player->transform()) << "a zombie in reach chases";
    }
  }
  EXPECT_TRUE(zombies["D"]->IsDead());
  EXPECT_FALSE(player->touchMgmt->target);
}

// The aim pose rises in 0.15 s with the first target and falls when the last goes.
TEST_F(PlayerWorld, AimWeightFollowsHavingATarget) {
  Animator* anim = player->touchMgmt->anim.Get();
  const int layer = player->currentGun[0]->GetWeight();
  EXPECT_EQ(anim->GetLayerWeight(layer), 0);
  EnemyScript* z = Zombie("Z", {0, 0, 3});
  Step();
  EXPECT_EQ(player->touchMgmt->target.Get(), z->hitPos ? z->hitPos.Get() : z->transform());
  Run(0.2f);
  EXPECT_FLOAT_EQ(player->WeightSetter(), 1);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(layer), 1);
  z->transform()->position(kAway);
  Run(0.2f);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(layer), 0);
}

// The guns share one timer: a shot every baseFireRate, every half of it with
// the fire-rate power-up, none while the player may not move. The minigun
// kills any zombie in six shots.
TEST_F(PlayerWorld, FiringFollowsTheTimerThePowerUpsAndTheInputFlag) {
  EnemyScript* z = Zombie("Z", {0, 0, 3});
  Step();
  const int power = player->currentGun[0]->GetGunPower();
  ASSERT_EQ(power, 16) << "the rifle: 15 + 1 × level 1";
  const float interval = player->currentGun[0]->GetFireRate();
  auto shotsIn = [&](float seconds) {
    int before = z->health;
    Run(seconds);
    return (before - z->health) / power;
  };
  // A shot waits for the first frame at or past the interval.
  const int slow = shotsIn(4);
  EXPECT_NEAR(slow, 4 / interval, 1);

  lc->onFireRate = true;
  player->SetGun();
  EXPECT_EQ(player->currentGun[0]->transform()->localScale(), Vector3(1.5f)) << "a bigger gun with the power-up";
  EXPECT_NEAR(shotsIn(4), 2 * slow, 2);

  gc->playerCanMove = false;
  EXPECT_EQ(shotsIn(2), 0);
  gc->playerCanMove = true;
  lc->onFireRate = false;

  lc->onMiniGun = true;
  player->SetGun();
  EXPECT_EQ(player->currentGun[0]->model, GunModel::minigun);
  EXPECT_TRUE(player->fireBall->isPlaying());
  EXPECT_FLOAT_EQ(player->WeightSetter(), 1);
  z->maxHealth = z->health = 600;
  int shots = 0;
  while (!z->IsDead() && shots < 20) {
    int before = z->health;
    Step();
    shots += before != z->health;
  }
  EXPECT_EQ(shots, 6);
  EXPECT_EQ(TargetName(), "none");
  lc->onMiniGun = false;
  player->SetGun();
  EXPECT_FALSE(player->fireBall->isPlaying());
}

// A double gun goes into both hands; each reports the same interval and power.
TEST_F(PlayerWorld, DoubleGunFillsBothHolders) {
  GameMaster::currentGunNumber = 1;
  player->SetGun(1);
  ASSERT_EQ(player->currentGun.size(), 2u);
  EXPECT_EQ(player->currentHolderNumber, 1);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(player->currentGun[i]->transform()->parent(), player->gunHolder[i].Get());
    EXPECT_EQ(player->currentGun[i]->transform()->localPosition(), Vector3(0));
    EXPECT_EQ(player->currentGun[i]->GetFireRate(), player->currentGun[0]->GetFireRate());
    EXPECT_EQ(player->currentGun[i]->GetGunPower(), player->currentGun[0]->GetGunPower());
  }
  EXPECT_FLOAT_EQ(player->zDetector->Sphere()->radius(), player->currentGun[0]->infos.range);
  Ref<GameObject> old = player->currentGun[0]->gameObject();
  GameMaster::currentGunNumber = 0;
  player->SetGun(0);
  Step();
  EXPECT_FALSE(old) << "the old guns are destroyed";
  EXPECT_EQ(player->currentGun.size(), 1u);
}

// At 20 health or less about seven hits in ten do nothing (seeded, so the
// count is fixed); a hit that takes health to exactly 0 kills.
TEST_F(PlayerWorld, LowHealthDodgesMostHits) {
  int landed = 0;
  const int hits = 1000;
  for (int i = 0; i < hits; ++i) {
    player->health = 20;
    player->GetHit(1);
    landed += player->health < 20;
  }
  EXPECT_NEAR(landed / double(hits), 0.3, 0.04);
  player->health = 21;
  for (int i = 0; i < 50; ++i) {
    player->health = 21;
    player->GetHit(1);
    EXPECT_EQ(player->health, 20) << "above 20 every hit lands";
  }
}

// Death: the failed panel, full health at once, no control for 3.65 s, then
// back at the level's die position with control restored.
TEST_F(PlayerWorld, DeathReturnsTheCharacterToBase) {
  player->transform()->position({3, 0, 3});
  player->health = 25;
  player->GetHit(25);
  EXPECT_EQ(player->health, 100);
  EXPECT_TRUE(failedPanel->activeSelf());
  EXPECT_FALSE(gc->playerCanMove);
  EXPECT_EQ(player->touchMgmt->anim->CurrentState(0), "die");
  EXPECT_FALSE(player->GetComponent<NavMeshAgent>()->enabled());
  Run(3.6f);
  EXPECT_FALSE(gc->playerCanMove);
  Run(0.1f);
  EXPECT_TRUE(gc->playerCanMove);
  EXPECT_EQ(player->transform()->position(), level->diePosition->position());
  EXPECT_TRUE(player->GetComponent<NavMeshAgent>()->enabled());
}

// Health climbs one point each 0.05 s, starting 3 s after the last hit, and
// stops exactly at the maximum, where the bar hides.
TEST_F(PlayerWorld, RegenerationWaitsThreeSecondsAndStopsAtTheMaximum) {
  GameObject* bar = player->healthBar->gameObject();
  EXPECT_FALSE(bar->activeSelf()) << "hidden at full health";
  player->GetHit(10);
  EXPECT_EQ(player->health, 90);
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_NEAR(player->healthBar->holder->localScale().x, 0.9f, 1e-5f);
  Run(1.5f);
  player->GetHit(5);  // a new hit restarts the wait
  Run(2.98f);
  EXPECT_EQ(player->health, 85);
  Run(0.1f);  // 5 frames of 0.02 s: the first step after 0.06 s of refill time
  EXPECT_EQ(player->health, 86);
  Run(14 * 0.06f + 0.02f);
  EXPECT_EQ(player->health, 100);
  EXPECT_FALSE(bar->activeSelf());
  Run(1);
  EXPECT_EQ(player->health, 100) << "never past the maximum";
}

// The tank: capped at its capacity with the guide toward the fuel point, a
// full tank refuses with a notice that hides itself, spending more than held
// changes nothing. Segments light in order, green, red when full.
TEST_F(PlayerWorld, TankFillsCapsAndSpends) {
  GameObject* guide = player->guide->gameObject();
  auto lit = [&] {
    int n = 0;
    for (auto& s : player->fuelTankObjs) n += s->gameObject()->activeSelf();
    return n;
  };
  const struct {
    const char* op;
    int amount;
    bool result;
    int held, segments;
    bool guided, notice;
    const char* label;
  } cases[] = {
      {"add", 30, true, 30, 1, false, false, "30 / 100"},
      {"add", 20, true, 50, 2, false, false, "50 / 100"},
      {"add", 80, true, 100, 5, true, false, "100 / 100"},
      {"add", 5, false, 100, 5, true, true, "100 / 100"},
      {"spend", 150, false, 100, 5, false, false, "100 / 100"},
      {"spend", 40, true, 60, 3, false, false, "60 / 100"},
      {"add", 0, true, 60, 3, false, false, "60 / 100"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.amount));
    bool r = std::string(c.op) == "add" ? player->AddFuel(c.amount) : player->SpendFuel(c.amount);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(player->fuelCollectAmount, c.held);
    EXPECT_EQ(GameMaster::backPackFuelAmount, c.held);
    EXPECT_EQ(lit(), c.segments);
    Color colour = player->fuelTankObjs[0]->color();
    EXPECT_EQ(colour, c.held == 100 ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1));
    EXPECT_EQ(guide->activeSelf(), c.guided);
    if (c.guided) {
      EXPECT_EQ(player->guidePos, Vector3(4, 0, -4));
    }
    EXPECT_EQ(player->fullTxt->activeSelf(), c.notice);
    EXPECT_EQ(fuelTxt->text(), c.label);
    if (c.notice) {
      Run(1.5f);
      EXPECT_FALSE(player->fullTxt->activeSelf()) << "the notice hides itself";
    }
  }
}

// The guide turns toward its point and goes within a metre of it; in a cave
// (the level's object inactive) it is not shown at all.
TEST_F(PlayerWorld, GuideArrowPointsAndVanishesNearItsPoint) {
  player->Guide({-4, 0, -4});
  Transform* guide = player->guide.Get();
  Step();
  EXPECT_TRUE(guide->gameObject()->activeSelf());
  EXPECT_NEAR(guide->localEulerAngles().z, 90, 1e-3f);
  EXPECT_NEAR(math::DeltaAngle(guide->eulerAngles().y, 225), 0, 1) << "toward (-4, 0, -4)";
  player->transform()->position({-3.5f, 0, -3.5f});
  Step();
  EXPECT_FALSE(guide->gameObject()->activeSelf());

  level->gameObject()->SetActive(false);
  player->Guide({4, 0, -4});
  EXPECT_FALSE(guide->gameObject()->activeSelf());
}

// A jump takes control, follows the arc and gives control back after landing;
// StopWorking also empties the list of zombies in reach.
TEST_F(PlayerWorld, JumpAlongAnArcAndWorkingStates) {
  Zombie("Z", {0, 0, 3});
  Step();
  ASSERT_EQ(TargetName(), "Z");
  GameObject* end = engine->CreateGameObject("End");
  end->transform()->position({0, 0, 6});
  player->JumpTo(end->transform(), 4);
  EXPECT_NEAR(math::DeltaAngle(player->touchMgmt->tmpBody->eulerAngles().y, 0), 0, 1e-3f) << "facing the landing";
  EXPECT_FALSE(gc->playerCanMove);
  EXPECT_TRUE(player->enemies.empty());
  EXPECT_EQ(TargetName(), "none");
  EXPECT_FALSE(player->shadow->activeSelf());
  EXPECT_FALSE(player->zDetector->gameObject()->activeSelf());
  Run(0.25f + 0.225f);  // halfway along
  EXPECT_NEAR(player->transform()->position().y, 2, 0.1f) << "the top is half the height above the middle";
  EXPECT_NEAR(player->transform()->position().z, 3, 0.1f);
  Run(0.26f);
  EXPECT_EQ(player->transform()->position(), Vector3(0, 0, 6));
  Run(0.06f);
  EXPECT_TRUE(gc->playerCanMove);
  EXPECT_TRUE(player->shadow->activeSelf());
  EXPECT_TRUE(player->zDetector->gameObject()->activeSelf());
  Step();
  EXPECT_EQ(TargetName(), "Z") << "the reach sphere works again";
}

}  // namespace
}  // namespace player_test
