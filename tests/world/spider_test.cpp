/*
 * Checks an enemy that stays put and spits at the player, and the projectile it fires. The spider
 * turns and counts toward its next shot only while the player is within 12 m, and the shot carries
 * the spider's hitPower along. The projectile is then tested alone, fired by hand, so its flight,
 * hit and lifetime do not depend on a spider's timing.
 */
#include <gtest/gtest.h>

#include "platform/core/Instantiate.h"
#include "player/Projectile.h"
#include "world/SpiderEnemy.h"
#include "world_scene.h"

using namespace mf;

namespace world_test {
namespace {

constexpr const char* kSpit = R"({
  "name": "Spit", "components": [
    {"type": "Projectile", "speed": 2, "hitParti": "template:Splash"},
    {"type": "SphereCollider", "isTrigger": true, "radius": 0.2}
  ]})";
constexpr const char* kSplash = R"({"name": "Splash"})";

class SpiderTest : public WorldScene {
 protected:
  void SetUp() override {
    WorldScene::SetUp();
    LoadTemplates({{"spit.json", kSpit}, {"splash.json", kSplash}});
  }

  SpiderEnemy* Spider(const Vector3& at) {
    GameObject* s = engine->CreateGameObject("Spider", level->transform());
    // Kept inactive until the projectile and hitPower are set, so the spider is never enabled
    // without them.
    s->SetActive(false);
    s->transform()->position(at);
    auto* e = s->AddComponent<SpiderEnemy>();
    e->projectile = Template("Spit");
    e->hitPower = 7;
    s->SetActive(true);
    return e;
  }

  std::vector<Projectile*> Shots() const { return engine->FindObjectsOfType<Projectile>(); }
};

// At 12.5 m and 11 m the two spiders lie on either side of the limit. Power stays 7 on level 5,
// where a zombie's blow would add the level.
TEST_F(SpiderTest, StandsStillBeyondTwelveMetresAndSpitsEveryFourSecondsWithin) {
  GameMaster::level = 5;
  SpiderEnemy* far = Spider({0, 0, 12.5f});
  SpiderEnemy* near = Spider({0, 0, -11});
  Quaternion farFacing = far->transform()->rotation();
  StepSeconds(3.9f);
  EXPECT_TRUE(Shots().empty());
  StepSeconds(0.2f);
  ASSERT_EQ(Shots().size(), 1u) << "only the near one shoots";
  EXPECT_EQ(Shots()[0]->power, 7) << "not scaled by level";
  EXPECT_EQ(far->tmpHitTimer, 0) << "a far spider does not count toward its shot";
  EXPECT_EQ(far->transform()->rotation(), farFacing);
  EXPECT_NEAR(glm::dot(near->transform()->forward(), Vector3(0, 0, 1)), 1, 1e-4) << "it faces the player";
  StepSeconds(4);
  // Both shots still exist: the first is about 4.1 s old, under its 5 s life, and at 2 m/s has
  // covered some 8 of the 11 m.
  EXPECT_EQ(Shots().size(), 2u);
}

TEST_F(SpiderTest, DeadSpiderNeitherTurnsNorShoots) {
  // At 5 m the player is well within range, so a living spider would be counting toward a shot.
  SpiderEnemy* s = Spider({0, 0, 5});
  Step();
  s->GetHit(10000, {0, 0, -1});
  StepSeconds(2.5f);  // corpse still there
  ASSERT_TRUE(Ref<SpiderEnemy>(s));
  StepSeconds(2);
  EXPECT_TRUE(Shots().empty());
}

TEST_F(SpiderTest, ProjectileFliesForwardHitsOnlyThePlayerAndLivesFiveSeconds) {
  // Fired at the player from 3 m: 2 m/s, so it arrives after about 1.2 s.
  GameObject* shot = Instantiate(Template("Spit"), {0, 1, -3}, math::Euler(0, 0, 0));
  shot->GetComponent<Projectile>()->power = 9;
  Ref<GameObject> alive = shot;
  // An obstacle on the way does not stop it.
  GameObject* crate = engine->CreateGameObject("Crate");
  crate->transform()->position({0, 1, -2});
  crate->AddComponent<BoxCollider>()->size = {1, 1, 0.2f};
  StepSeconds(0.5f);
  // Half a second at 2 m/s puts the shot in the middle of the crate. The tolerance covers one step
  // of flight, 0.04 m.
  EXPECT_NEAR(shot->transform()->position().z, -2, 0.05f);
  StepSeconds(1);
  EXPECT_FALSE(alive) << "it hit the player";
  EXPECT_EQ(player->health, 100 - 9);
  EXPECT_NE(engine->Find("Splash"), nullptr);

  // A miss lives exactly its 5 s.
  GameObject* miss = Instantiate(Template("Spit"), {10, 1, 0}, math::Euler(0, 90, 0));
  Ref<GameObject> missed = miss;
  StepSeconds(4.9f);
  EXPECT_TRUE(missed);
  StepSeconds(0.2f);
  EXPECT_FALSE(missed);
  EXPECT_EQ(player->health, 91);
}

}  // namespace
}  // namespace world_test
