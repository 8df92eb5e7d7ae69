// The game's own templates of zombies, piles, the fuel point and pick-ups,
// built on a real ground.
#include <gtest/gtest.h>

#include <set>

#include "platform/anim/Animation.h"
#include "platform/core/Instantiate.h"
#include "platform/nav/Navigation.h"
#include "player/HealthScript.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "world/Collectible.h"
#include "world/FuelPileScript.h"
#include "world/FuelPoint.h"
#include "world/SpiderEnemy.h"
#include "world_scene.h"

using namespace mf;

namespace world_test {
namespace {

// Adds nothing to its base scene and only gives these tests a suite name of their own; the ground,
// level, player and gun they use come from the base.
class TemplateTest : public ContentWorldScene {};

TEST_F(TemplateTest, EveryHumanoidFallsAsARagdollAndIsGoneThreeSecondsLater) {
  gun->infos.isHardGun = true;
  const char* names[] = {"Walker", "Runner", "Fatty", "Armoured", "Brute", "Giant"};
  float x = -30;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // x grows before it is used, so the row runs from -22 for the Walker to 18 for the Giant, 8
    // apart, and each body has its own patch of ground to fall on.
    GameObject* z = Instantiate(Template(name), {x += 8, 0, 0}, Quaternion{1, 0, 0, 0}, level->transform());
    ASSERT_NE(z, nullptr);
    auto* e = z->GetComponent<EnemyScript>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(z->tag, "enemy");
    ASSERT_EQ(e->rigids.size(), 11u);
    ASSERT_EQ(e->cols.size(), 11u);
    ASSERT_TRUE(e->hitPos && e->healthBar && e->anim && e->agent && e->shadow);
    Step();
    // Kinematic bodies ignore forces and gravity, so the bones stay where the animation puts them
    // until the death.
    for (auto& rb : e->rigids) EXPECT_TRUE(rb->isKinematic());
    Rigidbody* hips = e->rigids[0].Get();
    // Read before the hit, since the fall below is measured against this height.
    float standing = hips->transform()->position().y;

    e->GetHit(100000, {1, 0, 0});
    // A raw pointer would dangle once the body is destroyed; the Ref turns false instead, which is
    // what the last check reads.
    Ref<GameObject> corpse = z;
    StepSeconds(2.5f);
    ASSERT_TRUE(corpse);
    EXPECT_LT(hips->transform()->position().y, standing * 0.6f) << "the body lies down";
    EXPECT_GT(hips->transform()->position().y, -0.1f) << "and stays on the ground";
    // Grey, and in as few materials as the living body had (few draw batches).
    std::set<const Material*> materials;
    // Collecting addresses counts distinct materials, so renderers that share one grey material
    // add a single entry.
    for (auto& r : e->rends) {
      materials.insert(&r->ActiveMaterial());
      EXPECT_NEAR(r->ActiveMaterial().GetColor("_Color").r, 0.2f, 0.02f);
    }
    EXPECT_LE(materials.size(), 3u);
    // 2.5 s + 0.6 s = 3.1 s after the hit, just past the three seconds a corpse lasts.
    StepSeconds(0.6f);
    EXPECT_FALSE(corpse);
  }
}

TEST_F(TemplateTest, ArmourIsWornByFuelShareAndThrownOffAtDeath) {
  GameMaster::level = 3;
  GameMaster::currentFuelAmount = 700;  // the whole goal: every piece may be worn
  int worn = 0;
  std::vector<Ref<GameObject>> pieces;
  for (int i = 0; i < 10; ++i) {
    GameObject* z = Instantiate(Template("Armoured"), {float(i) * 3 - 15, 0, 10}, Quaternion{1, 0, 0, 0},
                                level->transform());
    auto* e = z->GetComponent<EnemyScript>();
    // The worn pieces have to be noted before the hit, while they are still on the body.
    for (auto& a : e->armors)
      if (a->activeSelf()) {
        ++worn;
        pieces.push_back(a);
      }
    Step();
    e->GetHit(100000, {0, 0, 1});
    // The list also holds the pieces of the zombies killed in earlier passes, so those are checked
    // again; any already destroyed are skipped.
    for (auto& p : pieces) {
      if (p) {
        EXPECT_EQ(p->transform()->parent(), nullptr) << "thrown off";
      }
    }
  }
  EXPECT_GT(worn, 10);
  EXPECT_LT(worn, 40) << "each piece only with a 60 % chance";
  // Counted from the last zombie's death; the pieces of the others have been loose for longer.
  StepSeconds(3.1f);
  for (auto& p : pieces) EXPECT_FALSE(p) << "gone 3 s after it flew off";
}

TEST_F(TemplateTest, SpiderSpitsTheGamesProjectileAndDiesByItsAnimation) {
  playerObject->transform()->position({0, 0, 6});
  GameObject* s = Instantiate(Template("Spider"), {0, 0, 0}, Quaternion{1, 0, 0, 0}, level->transform());
  auto* spider = s->GetComponent<SpiderEnemy>();
  ASSERT_NE(spider, nullptr);
  // With no bodies to drop as a ragdoll, the death has to come from the animation checked below.
  EXPECT_TRUE(spider->rigids.empty());
  int before = int(player->health);
  // 4 s + 6 m / 6 m/s puts the hit at about 5 s, which leaves half a second to spare.
  StepSeconds(5.5f);  // one shot at 4 s, flying 6 m at 6 m/s
  EXPECT_LT(player->health, before);

  spider->GetHit(100000, {0, 0, 1});
  // Read with no step in between, so the hit itself has to switch the state.
  EXPECT_EQ(spider->anim->CurrentState(0), "death");
  Ref<GameObject> corpse = s;
  StepSeconds(3.1f);
  EXPECT_FALSE(corpse);
}

TEST_F(TemplateTest, PileFillsGuardsAndFeedsTheTankAndThePointCountsDeliveries) {
  GameMaster::level = 1;  // goal 300, one pile in this level
  game->enemyPrefab = {Template("Walker")};
  GameObject* p = Instantiate(Template("FuelPile"), {0, 0, 10}, Quaternion{1, 0, 0, 0}, level->transform());
  GameObject* q = Instantiate(Template("FuelPoint"), {4, 0, -4}, Quaternion{1, 0, 0, 0}, level->transform());
  auto* pile = p->GetComponent<FuelPileScript>();
  auto* point = q->GetComponent<FuelPoint>();
  ASSERT_TRUE(pile->mesh && pile->circle && pile->counterHolder && pile->fuelTxt && pile->doneParti);
  ASSERT_TRUE(point->fuelPos && point->fuelTxt);
  Step();
  // The 300 goal falls to the single pile, with up to 49 on top.
  EXPECT_GE(pile->amount, 300);
  EXPECT_LE(pile->amount, 349);
  EXPECT_EQ(pile->fuelTxt->text(), std::to_string(pile->amount));
  EXPECT_EQ(pile->zombiePool.size(), 10u);
  EXPECT_EQ(point->fuelTxt->text(), "0/300");

  int full = pile->amount;
  playerObject->transform()->position({1, 0, 10});
  StepSeconds(1);
  EXPECT_LT(pile->amount, full);

  // Replaces whatever the second at the pile collected, so the delivery below is an exact number.
  player->fuelCollectAmount = 3;
  playerObject->transform()->position({4, 0, -4});
  StepSeconds(1);
  EXPECT_EQ(GameMaster::currentFuelAmount, 3);
  EXPECT_EQ(point->fuelTxt->text(), "3/300");
}

TEST_F(TemplateTest, CoinAndCanAreCollectedByTheCharactersCollector) {
  // A child of the player, so it moves along with the character.
  Instantiate(Template("Collector"), playerObject->transform());
  const struct {
    const char* name;
    CollectiblesEnum model;
  } cases[] = {{"Coin", CollectiblesEnum::coin}, {"FuelCan", CollectiblesEnum::fuel}};
  for (auto& c : cases) {
    GameObject* drop = Instantiate(Template(c.name), level->transform());
    auto* col = drop->GetComponent<Collectible>();
    ASSERT_NE(col, nullptr) << c.name;
    EXPECT_EQ(col->model, c.model);
    ASSERT_TRUE(col->insideTransform);
    col->JumpOut(playerObject->transform()->position());
    Ref<GameObject> alive = drop;
    StepSeconds(1);
    EXPECT_FALSE(alive) << c.name << " taken";
  }
  EXPECT_GE(GameMaster::money, 6);
}

TEST_F(TemplateTest, WalkerChasesOverTheNavmeshStrikesAndAGuardWalksHome) {
  GameMaster::level = 3;
  GameObject* nav = engine->CreateGameObject("Nav", level->transform());
  GameObject* floor = engine->CreateGameObject("Floor", nav->transform());
  // The box is 1 thick, so a centre at -0.5 puts its top at height 0, where the characters stand.
  floor->transform()->position({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
  ASSERT_TRUE(nav->AddComponent<NavMeshSurface>()->BuildNavMesh());
  gun->infos.range = 8;
  playerObject->transform()->position({0, 0, 0});

  GameObject* z = Instantiate(Template("Walker"), {0, 0, 6}, Quaternion{1, 0, 0, 0}, level->transform());
  auto* e = z->GetComponent<EnemyScript>();
  Step(2);
  ASSERT_TRUE(e->agent->enabled() && e->agent->isOnNavMesh());
  e->SetPlayer(playerObject->transform());
  StepSeconds(5);
  EXPECT_LT(glm::distance(z->transform()->position(), Vector3(0, 0, 0)), 1.2f);
  EXPECT_LT(player->health, 100) << "it reached the player and struck";

  // A guard lured 9 m from home gives up and walks back.
  GameObject* g = Instantiate(Template("Walker"), {10, 0, 10}, Quaternion{1, 0, 0, 0}, level->transform());
  auto* guard = g->GetComponent<EnemyScript>();
  guard->backToPos = true;
  Step(2);
  // Moved only after the guard has started at (10, 0, 10), so its home is 9 m behind it; the
  // player is about 10 m away, beyond the gun's range of 8.
  g->transform()->position({10, 0, 1});
  Step();
  guard->SetPlayer(playerObject->transform());
  Step();
  EXPECT_FALSE(guard->player);
  // Ending within 1 m of home after 9 m takes at least 8 m in 8 s, so a guard slower than about 1
  // m/s would fail here.
  StepSeconds(8);
  EXPECT_LT(glm::distance(g->transform()->position(), guard->startPos), 1.0f);
}

}  // namespace
}  // namespace world_test
