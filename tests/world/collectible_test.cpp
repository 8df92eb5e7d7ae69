/*
 * Drops coins and fuel cans into a level and checks what the player's detector does with them. An
 * item starts with JumpOut, cannot be taken during the hop, then on contact pays out, leaves the
 * level's pool and shrinks as it flies in. Its parent is the telltale throughout: the level's
 * transform while it lies there, the detector's once it is taken.
 */
#include <gtest/gtest.h>

#include "platform/core/Instantiate.h"
#include "world/Collectible.h"
#include "world_scene.h"

using namespace mf;

namespace world_test {
namespace {

constexpr const char* kCoin = R"({
  "name": "Coin", "tag": "collectible", "components": [
    {"type": "Collectible", "model": "coin", "insideTransform": "@Disc"},
    {"type": "SphereCollider", "isTrigger": true, "radius": 0.3}
  ],
  "children": [{"name": "Disc"}]})";
constexpr const char* kCan = R"({
  "name": "Can", "tag": "collectible", "components": [
    {"type": "Collectible", "model": "fuel", "insideTransform": "@Body"},
    {"type": "SphereCollider", "isTrigger": true, "radius": 0.3}
  ],
  "children": [{"name": "Body"}]})";

class CollectibleTest : public WorldScene {
 protected:
  // The base scene is set up first because engine and playerObject are used right after it. The
  // detector is a child of the player, so moving the player moves its 1.5 m trigger too.
  void SetUp() override {
    WorldScene::SetUp();
    LoadTemplates({{"coin.json", kCoin}, {"can.json", kCan}});
    GameObject* d = engine->CreateGameObject("Detector", playerObject->transform());
    d->AddComponent<SphereCollider>()->isTrigger = true;
    d->GetComponent<SphereCollider>()->radius(1.5f);
    detector = d->AddComponent<CollectibleDetector>();
  }

  // Dropped at `at` the way the level drops it.
  Collectible* Drop(const std::string& what, const Vector3& at) {
    GameObject* c = Instantiate(Template(what), level->transform());
    auto* col = c->GetComponent<Collectible>();
    col->JumpOut(at);
    level->collectiblePool.emplace_back(c);
    return col;
  }

  CollectibleDetector* detector = nullptr;
};

// Level 9 pays 14 to 24 and level 1, in the next test, 6 to 16: both fit level + 5 to level + 15.
// The exact match needs both ends to be drawn; if the eleven amounts are equally likely, 200 coins
// miss a given end with odds of (10/11)^200, about 5 in a billion.
TEST_F(CollectibleTest, CoinOnLevelNineIsWorthFourteenToTwentyFour) {
  GameMaster::level = 9;
  int low = 1000, high = 0;
  for (int i = 0; i < 200; ++i) {
    Collectible* coin = Drop("Coin", {20, 0, 20});
    int before = GameMaster::money;
    GrantCollectible(*level, *coin);
    int n = GameMaster::money - before;
    low = std::min(low, n);
    high = std::max(high, n);
    EXPECT_TRUE(level->collectiblePool.empty()) << "a taken coin leaves the pool";
  }
  EXPECT_EQ(low, 14);
  EXPECT_EQ(high, 24);
}

TEST_F(CollectibleTest, DropOnThePlayerIsTakenOnlyAfterItsHopAndThenFliesIn) {
  GameMaster::level = 1;
  Collectible* coin = Drop("Coin", {0, 0, 0});
  // The Ref turns false once the object is destroyed, so the last check need not touch the raw
  // coin pointer, which dangles by then.
  Ref<GameObject> alive = coin->gameObject();
  StepSeconds(0.38f);
  EXPECT_EQ(GameMaster::money, 0) << "inert while it hops out";
  EXPECT_EQ(coin->transform()->parent(), level->transform());
  StepSeconds(0.06f);
  EXPECT_GE(GameMaster::money, 6);
  EXPECT_LE(GameMaster::money, 16);
  EXPECT_EQ(coin->transform()->parent(), detector->transform());
  StepSeconds(0.2f);
  EXPECT_LT(coin->transform()->localScale().x, 1) << "it shrinks on the way in";
  StepSeconds(0.25f);
  EXPECT_FALSE(alive) << "gone 0.41 s after it was taken";
}

TEST_F(CollectibleTest, FuelCanOnAFullTankSaysFullStaysAndIsTakenOnALaterTouch) {
  player->fuelCollectAmount = game->GetPlayerMaxFuel(0);
  Collectible* can = Drop("Can", {0, 0, 0});
  StepSeconds(1);
  EXPECT_EQ(can->transform()->parent(), level->transform()) << "refused: it stays on the ground";
  EXPECT_EQ(level->collectiblePool.size(), 1u);

  player->fuelCollectAmount = 0;
  StepSeconds(0.5f);
  EXPECT_EQ(can->transform()->parent(), level->transform()) << "room alone does not take it: it needs a new touch";
  // A step away from the can ends the old contact, and a step back makes a new one. Without the
  // Step between the two moves the detector would never be seen to leave.
  playerObject->transform()->position({10, 0, 0});
  Step();
  playerObject->transform()->position({0, 0, 0});
  Step();
  EXPECT_EQ(can->transform()->parent(), detector->transform());
  EXPECT_TRUE(level->collectiblePool.empty());
}

TEST_F(CollectibleTest, NothingIsCollectedWhileThePlayerCannotMove) {
  game->playerCanMove = false;
  Collectible* coin = Drop("Coin", {0.5f, 0, 0});
  StepSeconds(2);
  EXPECT_EQ(GameMaster::money, 0);
  EXPECT_EQ(coin->transform()->parent(), level->transform());
}

TEST_F(CollectibleTest, JumpOutHopsAShortWayFromTheSource) {
  Collectible* coin = Drop("Coin", {20, 0, 20});
  // The hop lasts about 0.4 s, so 0.2 s is its top and 0.5 s is past landing. The height belongs
  // to the insideTransform child; the root ends at y 0, at most 1 m off along x and along z.
  StepSeconds(0.2f);
  EXPECT_GT(coin->insideTransform->localPosition().y, 0.9f) << "up at half time";
  StepSeconds(0.3f);
  Vector3 p = coin->transform()->position();
  EXPECT_NEAR(coin->insideTransform->localPosition().y, 0, 1e-4);
  EXPECT_LE(std::abs(p.x - 20), 1.0001f);
  EXPECT_LE(std::abs(p.z - 20), 1.0001f);
  EXPECT_FLOAT_EQ(p.y, 0);
}

}  // namespace
}  // namespace world_test
