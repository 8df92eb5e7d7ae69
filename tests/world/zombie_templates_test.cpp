// The game's own zombie templates, built and killed on a real ground.
#include <gtest/gtest.h>

#include "platform/anim/Animation.h"
#include "platform/core/Instantiate.h"
#include "platform/nav/Navigation.h"
#include "player/HealthScript.h"
#include "platform/physics/Physics.h"
#include "world/SpiderEnemy.h"
#include "world_scene.h"

using namespace mf;

namespace world_test {
namespace {

// Zombies from the default content folder need a floor to fall on, so one is laid after the base
// SetUp has made the engine. The player starts 50 m off; only the spider's test brings it near.
class ZombieTemplateTest : public WorldScene {
 protected:
  void SetUp() override {
    WorldScene::SetUp();
    db = ContentDatabase::Load(ContentDatabase::DefaultFolder());
    GameObject* ground = engine->CreateGameObject("Ground");
    // Half of the 1-thick box reaches up from -0.501, which puts the surface at -0.001, just under
    // the zombies' feet at y = 0.
    ground->transform()->position({0, -0.501f, 0});
    ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
    playerObject->transform()->position({0, 0, -50});
  }
};

TEST_F(ZombieTemplateTest, EveryHumanoidFallsAsARagdollAndIsGoneThreeSecondsLater) {
  gun->infos.isHardGun = true;
  const char* names[] = {"Walker", "Runner", "Fatty", "Armoured", "Brute", "Giant"};
  float x = -30;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    GameObject* z = Instantiate(Template(name), {x += 8, 0, 0}, Quaternion{1, 0, 0, 0}, level->transform());
    ASSERT_NE(z, nullptr);
    auto* e = z->GetComponent<EnemyScript>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(z->tag, "enemy");
    ASSERT_EQ(e->rigids.size(), 11u);
    ASSERT_EQ(e->cols.size(), 11u);
    ASSERT_TRUE(e->hitPos && e->healthBar && e->anim && e->agent && e->shadow);
    Step();
    for (auto& rb : e->rigids) EXPECT_TRUE(rb->isKinematic());
    // The first entry of rigids serves as the hips; the size check above keeps this index valid.
    Rigidbody* hips = e->rigids[0].Get();
    float standing = hips->transform()->position().y;

    e->GetHit(100000, {1, 0, 0});
    // Taken before the wait, since z itself gives no sign of the object's destruction. The corpse
    // must still exist 2.5 s after the hit and be gone at 3.1 s.
    Ref<GameObject> corpse = z;
    StepSeconds(2.5f);
    ASSERT_TRUE(corpse);
    EXPECT_LT(hips->transform()->position().y, standing * 0.6f) << "the body lies down";
    EXPECT_GT(hips->transform()->position().y, -0.1f) << "and stays on the ground";
    StepSeconds(0.6f);
    EXPECT_FALSE(corpse);
  }
}

// Ten zombies stand 3 m apart, from x = -15 to x = 12, and are killed one by one; the total worn
// is only bounded because each piece is a matter of chance.
TEST_F(ZombieTemplateTest, ArmourIsWornByFuelShareAndThrownOffAtDeath) {
  GameMaster::level = 3;
  GameMaster::currentFuelAmount = 700;  // the whole goal: every piece may be worn
  int worn = 0;
  std::vector<Ref<GameObject>> pieces;
  for (int i = 0; i < 10; ++i) {
    GameObject* z = Instantiate(Template("Armoured"), {float(i) * 3 - 15, 0, 10}, Quaternion{1, 0, 0, 0},
                                level->transform());
    auto* e = z->GetComponent<EnemyScript>();
    // Armour that is not worn stays in the list as an inactive object, so activeSelf is what tells
    // the two apart.
    for (auto& a : e->armors)
      if (a->activeSelf()) {
        ++worn;
        pieces.push_back(a);
      }
    Step();
    e->GetHit(100000, {0, 0, 1});
    // Follows the hit without a Step, so a piece still attached at this point fails even if a
    // later frame would release it.
    for (auto& p : pieces)
      if (p) EXPECT_EQ(p->transform()->parent(), nullptr) << "thrown off";
  }
  EXPECT_GT(worn, 10);
  EXPECT_LT(worn, 40) << "each piece only with a 60 % chance";
  StepSeconds(3.1f);
  for (auto& p : pieces) EXPECT_FALSE(p) << "gone 3 s after it flew off";
}

// An empty rigids list means there is no ragdoll to fall; the death state must be current as soon
// as GetHit returns, and the corpse goes within 3.1 s.
TEST_F(ZombieTemplateTest, SpiderSpitsTheGamesProjectileAndDiesByItsAnimation) {
  playerObject->transform()->position({0, 0, 6});
  GameObject* s = Instantiate(Template("Spider"), {0, 0, 0}, Quaternion{1, 0, 0, 0}, level->transform());
  auto* spider = s->GetComponent<SpiderEnemy>();
  ASSERT_NE(spider, nullptr);
  EXPECT_TRUE(spider->rigids.empty());
  int before = int(player->health);
  // 4 s of waiting plus 1 s of flight makes 5 s, leaving a margin of 0.5 s before health is
  // compared.
  StepSeconds(5.5f);  // one shot at 4 s, flying 6 m at 6 m/s
  EXPECT_LT(player->health, before);

  spider->GetHit(100000, {0, 0, 1});
  EXPECT_EQ(spider->anim->CurrentState(0), "death");
  Ref<GameObject> corpse = s;
  StepSeconds(3.1f);
  EXPECT_FALSE(corpse);
}

}  // namespace
}  // namespace world_test
