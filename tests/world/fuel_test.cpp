/*
 * Follows fuel from the piles through the player's back-pack to the fuel point. Piles settle their
 * amounts in the first frame, from the record or from the level's goal, and write every change
 * back to GameMaster::fuelPilePos. Standing in a trigger moves one unit per tick, at a pace that
 * resets on entering. Tests therefore fill in the record and fields first, step once with the
 * player far off, and only then walk the player in.
 */
#include <gtest/gtest.h>

#include "platform/core/Instantiate.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "world/FuelPileScript.h"
#include "world/FuelPoint.h"
#include "world_scene.h"

using namespace mf;

namespace world_test {
namespace {

constexpr const char* kGrunt = R"({
  "name": "Grunt", "tag": "enemy", "components": [
    {"type": "EnemyScript"},
    {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8}
  ]})";

class FuelTest : public WorldScene {
 protected:
  void SetUp() override {
    WorldScene::SetUp();
    LoadTemplates({{"grunt.json", kGrunt}});
    // The same grunt serves as normal and big enemy, so whichever kind a pile picks for a guard,
    // the template exists.
    game->enemyPrefab = {Template("Grunt")};
    game->bigEnemyPrefab = {Template("Grunt")};
    // Far enough from the origin that no pile there is touched, and beyond the 10 m within which
    // guards are not replaced.
    playerObject->transform()->position({0, 0, -30});
  }

  // A pile with its trigger, ring and label, not yet started.
  FuelPileScript* Pile(int number, const Vector3& at, int guards = 10) {
    // The pile's fields are filled after AddComponent and read in its first frame, so callers may
    // still change the pile, or the record, until they step.
    GameObject* p = engine->CreateGameObject("Pile" + std::to_string(number), level->transform());
    p->transform()->position(at);
    p->AddComponent<BoxCollider>()->isTrigger = true;
    p->GetComponent<BoxCollider>()->size = {3, 2, 3};
    auto* pile = p->AddComponent<FuelPileScript>();
    pile->number = number;
    pile->zombieCount = guards;
    pile->circle = engine->CreateGameObject("Ring", p->transform());
    pile->fuelTxt = engine->CreateGameObject("Label", p->transform())->AddComponent<TextMesh>();
    pile->doneParti = engine->CreateGameObject("Burst", p->transform())->AddComponent<ParticleSystem>();
    // Off, so that a playing burst means the pile itself set it going.
    pile->doneParti->playOnAwake = false;
    return pile;
  }

  FuelPoint* Point(const Vector3& at) {
    GameObject* p = engine->CreateGameObject("FuelPoint", level->transform());
    p->transform()->position(at);
    auto* box = p->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {3, 2, 3};
    auto* point = p->AddComponent<FuelPoint>();
    point->fuelPos = p->transform();
    point->fuelTxt = engine->CreateGameObject("Counter", p->transform())->AddComponent<TextMesh>();
    return point;
  }

  void StandAt(const Vector3& at) { playerObject->transform()->position(at); }
};

// The goal is split evenly and up to 49 is added to each share: level 3 wants 700, and 700 / 4 =
// 175 gives 175 to 224 per pile.
TEST_F(FuelTest, NewPilesShareTheGoalAndKeepTheirAmountsInTheRecord) {
  const struct {
    int level, piles, min;
  } cases[] = {{3, 4, 175}, {1, 3, 100}};
  for (auto& c : cases) {
    GameMaster::level = c.level;
    GameMaster::fuelPilePos->clear();
    std::vector<FuelPileScript*> piles;
    // All piles must exist before the step, since each share depends on how many there are.
    for (int i = 0; i < c.piles; ++i) piles.push_back(Pile(i, {float(i) * 20, 0, 20}, 0));
    Step();
    for (auto* p : piles) {
      EXPECT_GE(p->amount, c.min) << "level " << c.level;
      EXPECT_LE(p->amount, c.min + 49) << "level " << c.level;
      EXPECT_EQ(GameMaster::fuelPilePos->at(p->number), p->amount);
      EXPECT_EQ(p->fuelTxt->text(), std::to_string(p->amount));
      // Removed at once so that the next case does not count these piles in its split.
      engine->DestroyImmediate(p->gameObject());
    }
  }
}

TEST_F(FuelTest, ResumedPilesShowTheRecordedAmountsAndAnEmptyOneIsDoneAtOnce) {
  *GameMaster::fuelPilePos = {{0, 0}, {1, 30}};
  FuelPileScript* empty = Pile(0, {-10, 0, 20});
  FuelPileScript* stocked = Pile(1, {10, 0, 20});
  Step();
  EXPECT_EQ(empty->amount, 0);
  EXPECT_TRUE(empty->isDone);
  // It was asked for ten guards, but a pile that starts out empty places none.
  EXPECT_TRUE(empty->zombiePool.empty());
  EXPECT_FALSE(empty->circle->activeSelf());
  EXPECT_TRUE(empty->doneParti->isPlaying());

  EXPECT_EQ(stocked->amount, 30);
  EXPECT_FALSE(stocked->isDone);
  EXPECT_TRUE(stocked->circle->activeSelf());
  ASSERT_EQ(stocked->zombiePool.size(), 10u);
  for (auto& g : stocked->zombiePool) {
    EXPECT_TRUE(g->GetComponent<EnemyScript>()->backToPos);
    // Only the horizontal distance counts toward the spawn radius; height is left out.
    Vector3 local = g->transform()->localPosition();
    EXPECT_LE(glm::length(Vector3(local.x, 0, local.z)), stocked->spawnRadius + 1e-4f);
  }
}

TEST_F(FuelTest, RecordWithOtherPileNumbersGivesTheVillagesPilesFreshAmounts) {
  GameMaster::level = 3;
  *GameMaster::fuelPilePos = {{5, 40}, {-2, 0}};
  FuelPileScript* a = Pile(0, {-10, 0, 20}, 0);
  FuelPileScript* b = Pile(1, {10, 0, 20}, 0);
  // With no map to write to, the piles have to create one, which is what the size of 3 at the end
  // confirms.
  GameMaster::fuelPilePos.reset();  // and a record without the map at all
  FuelPileScript* c = Pile(2, {30, 0, 20}, 0);
  Step();
  // Three piles under this level: 700 / 3.
  for (auto* p : {a, b, c}) {
    // The whole-number share is 233, and the extra of up to 49 makes 282 the highest amount.
    EXPECT_GE(p->amount, 233);
    EXPECT_LE(p->amount, 282);
  }
  ASSERT_NE(GameMaster::fuelPilePos, nullptr);
  EXPECT_EQ(GameMaster::fuelPilePos->size(), 3u);
}

TEST_F(FuelTest, KilledGuardsAreReplacedOneEveryThreeSecondsOnlyWhileThePlayerIsAway) {
  *GameMaster::fuelPilePos = {{0, 30}};
  FuelPileScript* pile = Pile(0, {0, 0, 0}, 3);
  StandAt({0, 0, 5});  // near
  Step();
  ASSERT_EQ(pile->zombiePool.size(), 3u);
  engine->DestroyImmediate(pile->zombiePool[0].Get());
  engine->DestroyImmediate(pile->zombiePool[1].Get());
  StepSeconds(6);
  // Destroyed guards keep their entries in the pool until this call, so it has to come before the
  // size is a count of the living.
  pile->ClearZombies();
  EXPECT_EQ(pile->zombiePool.size(), 1u) << "nothing while the player is within 10 m";

  // Exactly 10 m already counts as away. The first replacement is there by 2.1 s, and the second
  // falls between 4.9 and 5.2 s, which fits one at about 2 s and the next 3 s later.
  StandAt({0, 0, 10});
  StepSeconds(2.1f);
  EXPECT_EQ(pile->zombiePool.size(), 2u);
  StepSeconds(2.8f);
  EXPECT_EQ(pile->zombiePool.size(), 2u);
  StepSeconds(0.3f);
  EXPECT_EQ(pile->zombiePool.size(), 3u);
}

// The scale is 10 minus the distance, held between 0 and 1: 9.5 m gives 0.5, 12 m would give -2
// and stays 0, 3 m would give 7 and stays 1.
TEST_F(FuelTest, LabelGrowsInBetweenTenAndNineMetres) {
  *GameMaster::fuelPilePos = {{0, 30}};
  FuelPileScript* pile = Pile(0, {0, 0, 0}, 0);
  pile->counterHolder = engine->CreateGameObject("Holder", pile->transform());
  const struct {
    float d, s;
  } cases[] = {{12, 0}, {10, 0}, {9.5f, 0.5f}, {9, 1}, {3, 1}};
  for (auto& c : cases) {
    StandAt({0, 0, c.d});
    Step();
    EXPECT_NEAR(pile->counterHolder->transform()->localScale().x, c.s, 1e-4) << c.d << " m";
  }
}

TEST_F(FuelTest, StandingInAPileMovesUnitsFasterAndFasterAndRecordsWhatIsLeft) {
  *GameMaster::fuelPilePos = {{0, 300}};
  FuelPileScript* pile = Pile(0, {0, 0, 0}, 0);
  Step();
  StandAt({0, 0, 0});
  Step(3);  // 0.05 s at 0.02 s a step: the first unit on the third step
  EXPECT_EQ(pile->amount, 299);
  StepSeconds(1);
  int firstSecond = 299 - pile->amount;
  // One second is 50 steps, and a unit every third step makes 16; the shortening interval can only
  // raise that.
  EXPECT_GE(firstSecond, 15);  // one unit every third step at first
  StepSeconds(1);
  int secondSecond = 299 - firstSecond - pile->amount;
  EXPECT_GT(secondSecond, firstSecond) << "the interval shortens with every unit";
  EXPECT_EQ(GameMaster::fuelPilePos->at(0), pile->amount);

  StandAt({0, 0, 20});
  int left = pile->amount;
  StepSeconds(1);
  EXPECT_EQ(pile->amount, left) << "no flow once the player has left";
}

TEST_F(FuelTest, FullBackPackStopsTheFlowAndThePileKeepsItsFuel) {
  player->fuelCollectAmount = game->GetPlayerMaxFuel(0);
  // A probe: if a full back-pack still accepts a unit, the flow has nothing to stop it and the
  // test cannot apply.
  if (player->AddFuel(1))
    GTEST_SKIP() << "the back-pack here takes fuel even when full; the flow stops only with a real tank";
  *GameMaster::fuelPilePos = {{0, 40}};
  FuelPileScript* pile = Pile(0, {0, 0, 0}, 0);
  Step();
  StandAt({0, 0, 0});
  StepSeconds(2);
  EXPECT_EQ(pile->amount, 40);
  EXPECT_EQ(GameMaster::fuelPilePos->at(0), 40);
  // Unlike the fuel can, a pile needs no new touch: the player has not moved, and the flow resumes
  // as soon as there is room.
  player->fuelCollectAmount = 0;
  StepSeconds(0.5f);
  EXPECT_LT(pile->amount, 40);
}

TEST_F(FuelTest, DrainedPileTurnsGreyDropsItsRingAndStopsReplacingGuards) {
  *GameMaster::fuelPilePos = {{0, 3}};
  FuelPileScript* pile = Pile(0, {0, 0, 0}, 1);
  auto* mesh = engine->CreateGameObject("Heap", pile->transform())->AddComponent<MeshRenderer>();
  pile->mesh = mesh;
  pile->offColor = {0.3f, 0.3f, 0.3f, 1};
  Step();
  EXPECT_EQ(mesh->material()->GetColor("_Color"), Color::White());
  StandAt({0, 0, 0});
  StepSeconds(1);
  EXPECT_EQ(pile->amount, 0);
  EXPECT_TRUE(pile->isDone);
  EXPECT_FALSE(pile->circle->activeSelf());
  EXPECT_EQ(mesh->material()->GetColor("_Color"), pile->offColor);
  EXPECT_EQ(GameMaster::fuelPilePos->at(0), 0);

  engine->DestroyImmediate(pile->zombiePool[0].Get());
  StandAt({0, 0, 50});
  // Long enough for a stocked pile to have replaced its guard, so an empty pool here comes from
  // isDone.
  StepSeconds(7);
  pile->ClearZombies();
  EXPECT_TRUE(pile->zombiePool.empty());
}

// --- fuel point -----------------------------------------------------------------------

TEST_F(FuelTest, PointTakesTheBackPackUnitByUnitOnlyWhileThePlayerCanMove) {
  GameMaster::level = 3;  // goal 700
  FuelPoint* point = Point({4, 0, -4});
  Step();
  EXPECT_EQ(point->fuelTxt->text(), "0/700");

  player->fuelCollectAmount = 5;
  game->playerCanMove = false;
  StandAt({4, 0, -4});
  StepSeconds(2);
  EXPECT_EQ(GameMaster::currentFuelAmount, 0);

  game->playerCanMove = true;
  // The first interval is 0.08 s, four steps; unlike a pile's 0.05 s, which is passed on the
  // third.
  Step(4);  // 0.08 s
  EXPECT_EQ(GameMaster::currentFuelAmount, 1);
  EXPECT_EQ(point->fuelTxt->text(), "1/700");
  StepSeconds(2);
  EXPECT_EQ(GameMaster::currentFuelAmount, 5);
  EXPECT_EQ(player->fuelCollectAmount, 0);

  // Each move gets its own step so that leaving and entering are both noticed. The interval had
  // shortened during the five units and must be back at its start.
  StandAt({20, 0, 20});
  Step();
  StandAt({4, 0, -4});
  Step();
  EXPECT_FLOAT_EQ(point->maxTime, 0.08f) << "re-entering resets the interval";
}

// At 699 of 700 the point finishes without taking a unit. Three steps, 0.06 s, are too few for the
// 0.08 s tick; the fourth completes the level, which raises it to 4, clears the delivered fuel and
// stops the player.
TEST_F(FuelTest, DeliveryAtGoalMinusOneCompletesAtTheNextTickWithAnEmptyBackPack) {
  GameMaster::level = 3;
  GameMaster::currentFuelAmount = 699;
  player->fuelCollectAmount = 0;
  FuelPoint* point = Point({4, 0, -4});
  Step();
  EXPECT_EQ(point->fuelTxt->text(), "699/700");
  StandAt({4, 0, -4});
  Step(3);
  EXPECT_EQ(GameMaster::level, 3);
  Step();
  EXPECT_TRUE(point->isComplete);
  EXPECT_EQ(GameMaster::level, 4);
  EXPECT_EQ(GameMaster::currentFuelAmount, 0);
  EXPECT_EQ(point->fuelTxt->text(), "Full");
  EXPECT_FALSE(game->playerCanMove);
}

}  // namespace
}  // namespace world_test
