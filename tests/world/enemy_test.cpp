/*
 * Checks the zombie's life from enabling to corpse: health by level, chase and leash limits,
 * blows, the health bar, animation culling, and what each kind of death reports to the level. Most
 * tests make a zombie, run one frame and only then hand it a target or hit it, because values such
 * as its home position are taken in that first frame. GetHit and HitByCar are the two ways to die
 * and leave different traces in the level. The ragdoll tests at the end build a jointed body,
 * since a zombie without one dies by animation instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/anim/Animation.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/physics/Physics.h"
#include "player/HealthScript.h"
#include "world_scene.h"

using namespace mf;

namespace world_test {
namespace {

using EnemyTest = WorldScene;

// Level 1 halves the authored health in whole numbers, 101 / 2 = 50, and adds nothing. Higher
// levels add 12 per level: 100 + 4 × 12 = 148. The sum lands on the current maxHealth, so a second
// enabling on level 4 gives 148 + 48 = 196.
TEST_F(EnemyTest, HealthIsHalvedOnLevelOneAndGrowsByTwelvePerLevelAtEveryEnabling) {
  const struct {
    int level, authored, enables, expected;
  } cases[] = {{1, 101, 1, 50}, {4, 100, 1, 148}, {4, 100, 2, 196}, {2, 60, 1, 84}};
  for (auto& c : cases) {
    GameMaster::level = c.level;
    EnemyScript* z = Zombie({5, 0, 5}, c.authored);
    // Counts from 1 because making the zombie is already its first enabling; each pass then adds
    // one more.
    for (int i = 1; i < c.enables; ++i) {
      z->gameObject()->SetActive(false);
      z->gameObject()->SetActive(true);
    }
    EXPECT_EQ(z->maxHealth, c.expected) << "level " << c.level << ", enabled " << c.enables << " times";
    EXPECT_EQ(z->health, c.expected);
  }
}

// A blow costs hitPower plus the level, here 5 + 3 = 8, so health goes 100, 92, 84. The timer sits
// at its full second while the zombie chases, which is why the first blow needs no wait.
TEST_F(EnemyTest, StrikesOnlyBelowOneMetreAtOnceAndThenEverySecond) {
  GameMaster::level = 3;
  EnemyScript* z = Zombie({0, 0, 1});
  z->hitPower = 5;
  Step();
  z->SetPlayer(playerObject->transform());

  Step();  // exactly 1 m: still chasing, the first blow is primed
  EXPECT_EQ(player->health, 100);
  EXPECT_EQ(z->tmpHitTimer, 1);

  z->transform()->position({0, 0, 0.99f});
  Step();
  EXPECT_EQ(player->health, 100 - (5 + 3)) << "the first blow lands in the first frame within reach";
  // At 0.02 s a step this is 49 steps after the first blow, just short of a second; the next two
  // steps carry the timer past it.
  StepSeconds(0.98f);
  EXPECT_EQ(player->health, 92);
  StepSeconds(0.04f);
  EXPECT_EQ(player->health, 84) << "then one blow a second";

  game->playerCanMove = false;
  StepSeconds(3);
  EXPECT_EQ(player->health, 84) << "no blows while the player cannot move";
  EXPECT_TRUE(z->player) << "the target is kept meanwhile";
}

// The limit is 4 + 0.5 = 4.5 m. The two distances lie 0.1 m either side of it, so the little the
// zombie walks in one frame cannot change the outcome.
TEST_F(EnemyTest, ChaseEndsBeyondGunRangePlusHalfAMetre) {
  gun->infos.range = 4;
  const struct {
    float distance;
    bool keeps;
  } cases[] = {{4.4f, true}, {4.6f, false}};
  for (auto& c : cases) {
    EnemyScript* z = Zombie({0, 0, c.distance});
    Step();
    z->SetPlayer(playerObject->transform());
    Step();
    EXPECT_EQ(bool(z->player), c.keeps) << c.distance << " m";
  }
}

// For a guard the same 4.5 m is measured from startPos, not from the player.
TEST_F(EnemyTest, GuardGivesUpBeyondItsLeashEvenWithThePlayerNear) {
  gun->infos.range = 4;
  const struct {
    float fromHome;
    bool keeps;
  } cases[] = {{4.4f, true}, {4.6f, false}};
  for (auto& c : cases) {
    EnemyScript* z = Zombie({0, 0, 0});
    z->backToPos = true;
    Step();  // home is where the first frame ended
    ASSERT_EQ(z->startPos, Vector3(0, 0, 0));
    z->transform()->position({0, 0, c.fromHome});
    // The player stands half a metre from the zombie, so distance to the player cannot be what
    // ends the chase; only the distance from home differs between the cases.
    playerObject->transform()->position({0, 0, c.fromHome + 0.5f});
    z->SetPlayer(playerObject->transform());
    // Cleared so that the 10 found after giving up is known to have been set by that very frame.
    z->tmpPosTimer = 0;
    Step();
    EXPECT_EQ(bool(z->player), c.keeps) << c.fromHome << " m from home";
    if (!c.keeps) {
      EXPECT_FLOAT_EQ(z->tmpPosTimer, 10);
    }
  }
}

TEST_F(EnemyTest, CarKillCountsButDropsNothingAndStaysListed) {
  GameMaster::currentKill = 4;
  // Set before the first frame, in which the level takes its own kill count from the record.
  EnemyScript* z = Zombie({3, 0, 3});
  Step();
  z->HitByCar({0, 0, 1}, 1);
  EXPECT_EQ(z->health, 0);
  EXPECT_EQ(GameMaster::currentKill, 5);
  EXPECT_EQ(level->enemyDieCount, 5) << "the level started from the record's 4";
  EXPECT_TRUE(level->drops.empty());
  // A car kill leaves the zombie in the pool, whereas a shot kill takes it out; the next test
  // checks that other half.
  EXPECT_EQ(level->enemyPool.size(), 1u);
  EXPECT_FALSE(z->GetComponent<Collider>() && z->GetComponent<Collider>()->enabled());
  // Held as a Ref because z itself points at a destroyed object after the wait.
  Ref<GameObject> body = z->gameObject();
  StepSeconds(3.1f);
  EXPECT_FALSE(body) << "removed 3 s after death";
}

// GetHit answers whether the zombie is dead. The authored 10 becomes 5 on level 1 and 10 + 24 = 34
// on level 2, so the 1-point hit is survived in both cases and 1000 kills. The third hit, on a
// body already dead, must not drop or count again.
TEST_F(EnemyTest, ShotKillCountsDropsAndCallsOthersFromLevelTwoOn) {
  const struct {
    int level;
    bool calls;
  } cases[] = {{1, false}, {2, true}};
  for (auto& c : cases) {
    GameMaster::level = c.level;
    // Both lists collect over the whole test, so each round empties them to make its counts its
    // own.
    level->called.clear();
    level->drops.clear();
    EnemyScript* z = Zombie({2, 0, 2}, 10);
    z->maxCollectibe = 6;
    Step();
    EXPECT_FALSE(z->GetHit(1, {1, 0, 0}));
    EXPECT_TRUE(z->GetHit(1000, {1, 0, 0}));
    EXPECT_TRUE(z->GetHit(1, {1, 0, 0})) << "a dead zombie answers dead";
    EXPECT_EQ(level->called.size(), c.calls ? 1u : 0u) << "level " << c.level;
    ASSERT_EQ(level->drops.size(), 1u) << "one drop, not one per hit";
    EXPECT_EQ(level->drops[0].maxCount, 6);
    EXPECT_TRUE(std::none_of(level->enemyPool.begin(), level->enemyPool.end(),
                             [&](const Ref<GameObject>& g) { return g == z->gameObject(); }));
  }
}

TEST_F(EnemyTest, HardGunPushesASurvivorBackAndOthersDoNot) {
  const struct {
    bool hard;
    float pushed;
  } cases[] = {{true, 0.4f}, {false, 0}};
  for (auto& c : cases) {
    gun->infos.isHardGun = c.hard;
    EnemyScript* z = Zombie({0, 0, 3}, 500);
    Step();
    // No step follows the hit, so the 0.4 m is the push alone, applied inside GetHit along the
    // shot's direction, with no walking mixed in.
    z->GetHit(1, {0, 0, 1});
    EXPECT_NEAR(z->transform()->position().z, 3 + c.pushed, 1e-5) << (c.hard ? "hard" : "soft");
  }
}

// Level 2 gives 100 + 24 = 124 health. A hit of 31 leaves 93, and 93 / 124 = 0.75 is the fill's x
// scale.
TEST_F(EnemyTest, HealthBarShowsOnlyWhileHurtAndHidesASecondAfterAHit) {
  GameMaster::level = 2;
  EnemyScript* z = Zombie({0, 0, 5});  // 124 health
  GameObject* bar = engine->CreateGameObject("Bar", z->transform());
  GameObject* fill = engine->CreateGameObject("Fill", bar->transform());
  z->healthBar = bar->AddComponent<HealthScript>();
  z->healthBar->holder = fill->transform();
  // The bar is attached only after the zombie was enabled, so a change of 0 is used to bring it up
  // to date without hurting anyone.
  z->HealthSet(0);
  EXPECT_FALSE(bar->activeSelf()) << "full health hides it";
  z->GetHit(31, {0, 0, 1});
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_FLOAT_EQ(fill->transform()->localScale().x, 0.75f);
  StepSeconds(0.9f);
  EXPECT_TRUE(bar->activeSelf());
  StepSeconds(0.2f);
  EXPECT_FALSE(bar->activeSelf());
}

// The camera at z -10 looks along +z: the origin is in view and z -40 is behind it. Moving the
// zombie there and back must switch the Animator off and on again, each time within two steps.
TEST_F(EnemyTest, AnimatorRunsOnlyWhileSeenAndADeadBodyTurnsGrey) {
  Screen::width = 540;
  Screen::height = 960;
  GameObject* cam = engine->CreateGameObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform()->position({0, 0, -10});
  cam->AddComponent<Camera>();

  EnemyScript* z = Zombie({0, 0, 0});
  z->rend = engine->CreateGameObject("Body", z->transform())->AddComponent<MeshRenderer>();
  z->anim = z->gameObject()->AddComponent<Animator>();
  Step(2);
  EXPECT_TRUE(z->anim->enabled());
  z->transform()->position({0, 0, -40});  // behind the camera
  Step(2);
  EXPECT_FALSE(z->anim->enabled());
  z->transform()->position({0, 0, 0});
  Step(2);
  EXPECT_TRUE(z->anim->enabled());

  z->rend->material()->SetColor("_Color", {1, 0.5f, 0.5f, 1});
  z->GetHit(100000, {0, 0, 1});
  StepSeconds(1);
  Color c = z->rend->material()->GetColor("_Color");
  EXPECT_NEAR(c.r, 0.2f, 0.02f);
  EXPECT_NEAR(c.g, 0.2f, 0.02f);
  EXPECT_EQ(z->anim->CurrentState(0), "death") << "no ragdoll bodies: the death animation";
}

// Corpses grey in copies kept for later corpses: a kept copy must look exactly
// like a fresh one, starting from its material's colour of the moment.
TEST_F(EnemyTest, EachCorpseGreysFromItsMaterialsColourOfTheMomentAndLeavesTheLivingAlone) {
  // Skin is shared by the head and both arms, cloth by the shirt alone, so four renderers need
  // just two grey copies per corpse.
  auto skin = std::make_shared<Material>("TestSkin");
  skin->color({1, 0.5f, 0.5f, 1});
  auto cloth = std::make_shared<Material>("TestCloth");
  cloth->color({0.3f, 0.3f, 1, 1});
  auto body = [&](Vector3 at) {
    EnemyScript* z = Zombie(at);
    auto part = [&](const char* name, const std::shared_ptr<Material>& m) {
      auto* r = engine->CreateGameObject(name, z->transform())->AddComponent<MeshRenderer>();
      r->sharedMaterial(m);
      return r;
    };
    z->rend = part("Head", skin);
    z->rends = {part("ArmL", skin), part("ArmR", skin), part("Shirt", cloth)};
    return z;
  };
  auto colour = [](MeshRenderer* r) { return r->ActiveMaterial().color(); };

  EnemyScript* first = body({0, 0, 0});
  EnemyScript* bystander = body({3, 0, 0});
  Ref<GameObject> firstObject = first->gameObject();
  first->GetHit(100000, {0, 0, 1});
  // Five steps, 0.1 s, are enough for the colour to have visibly moved but leave the greying
  // unfinished.
  Step(5);
  EXPECT_EQ(&first->rends[0]->ActiveMaterial(), &first->rends[1]->ActiveMaterial()) << "one copy per material";
  EXPECT_EQ(&first->rends[0]->ActiveMaterial(), &first->rend->ActiveMaterial());
  EXPECT_LT(colour(first->rend.Get()).r, 0.9f);
  EXPECT_LT(colour(first->rends[2].Get()).b, 0.9f);
  EXPECT_EQ(skin->color(), Color(1, 0.5f, 0.5f, 1)) << "the shared material stays as it was";
  EXPECT_EQ(colour(bystander->rend.Get()), Color(1, 0.5f, 0.5f, 1));
  StepSeconds(4);
  ASSERT_FALSE(firstObject) << "the first corpse is gone: its copies are free again";

  // A theme recolours the shared materials; two zombies die together, one
  // greying in the first corpse's kept copies, the other in new ones.
  skin->color({0.5f, 1, 0.5f, 1});
  cloth->color({1, 1, 0, 1});
  // Made after the recolouring, while the bystander dates from before it. Both still start alike
  // because their renderers point at the same two materials.
  EnemyScript* third = body({-3, 0, 0});
  bystander->GetHit(100000, {0, 0, 1});
  third->GetHit(100000, {0, 0, 1});
  // Fifty steps are one second, by which the grey is reached. Parts 0 to 2 are the entries of
  // rends and part 3 is the single rend.
  for (int frame = 0; frame < 50; ++frame) {
    Step();
    for (int part = 0; part < 4; ++part) {
      MeshRenderer* a = part < 3 ? bystander->rends[size_t(part)].Get() : bystander->rend.Get();
      MeshRenderer* b = part < 3 ? third->rends[size_t(part)].Get() : third->rend.Get();
      ASSERT_NE(&a->ActiveMaterial(), &b->ActiveMaterial()) << "no copy is shared by two corpses";
      // Compared exactly and in every frame, so a kept copy that started or advanced even slightly
      // differently from a new one fails here.
      ASSERT_EQ(colour(a), colour(b)) << "frame " << frame << ", part " << part;
    }
    if (frame == 0) {
      EXPECT_GT(colour(bystander->rend.Get()).g, 0.9f) << "starts from the new colour, not the last corpse's grey";
      EXPECT_GT(colour(bystander->rends[2].Get()).r, 0.9f);
    }
  }
  EXPECT_NEAR(colour(bystander->rend.Get()).g, 0.2f, 0.02f);
}

// --- ragdoll ------------------------------------------------------------------------

class RagdollTest : public WorldScene {
 protected:
  // The box is 1 m thick and centred at -0.501, which puts its top at -0.001, a hair below the
  // zombies' own y 0.
  void SetUp() override {
    WorldScene::SetUp();
    ground = engine->CreateGameObject("Ground");
    ground->transform()->position({0, -0.501f, 0});
    ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
  }

  // A zombie with a humanoid of boxes as its ragdoll, held kinematic.
  EnemyScript* RagdollZombie(const Vector3& at) {
    struct Bone {
      const char* name;
      int parent;
      Vector3 local, size;
    };
    // Each parent is an index into this same table, so a parent must stand before its children.
    // Positions are relative to the parent. Hips and spine must stay at 0 and 1, because the burst
    // check tells them from the limbs by index.
    static const Bone bones[] = {
        {"Hips", -1, {0, 1.0f, 0}, {0.3f, 0.2f, 0.2f}},      {"Spine", 0, {0, 0.25f, 0}, {0.32f, 0.3f, 0.2f}},
        {"Head", 1, {0, 0.35f, 0}, {0.2f, 0.2f, 0.2f}},      {"ArmL", 1, {-0.25f, 0.1f, 0}, {0.25f, 0.1f, 0.1f}},
        {"ArmR", 1, {0.25f, 0.1f, 0}, {0.25f, 0.1f, 0.1f}},  {"LegL", 0, {-0.1f, -0.25f, 0}, {0.12f, 0.5f, 0.12f}},
        {"LegR", 0, {0.1f, -0.25f, 0}, {0.12f, 0.5f, 0.12f}},
    };
    GameObject* z = engine->CreateGameObject("Zombie", level->transform());
    // Built while inactive, so that EnemyScript is enabled only once its rigids and cols are
    // filled; enabling it then finds the whole body to hold still.
    z->SetActive(false);
    z->transform()->position(at);
    auto* own = z->AddComponent<CapsuleCollider>();
    own->center = {0, 0.9f, 0};
    auto* e = z->AddComponent<EnemyScript>();
    std::vector<GameObject*> made;
    for (auto& b : bones) {
      Transform* parent = b.parent < 0 ? z->transform() : made[size_t(b.parent)]->transform();
      GameObject* go = engine->CreateGameObject(b.name, parent);
      go->transform()->localPosition(b.local);
      auto* c = go->AddComponent<BoxCollider>();
      c->size = b.size;
      auto* rb = go->AddComponent<Rigidbody>();
      rb->mass = 3;
      if (b.parent >= 0) {
        auto* j = go->AddComponent<CharacterJoint>();
        j->connectedBody = e->rigids[size_t(b.parent)];
        // Puts the joint halfway back to the parent: the head sits 0.35 above the spine, so its
        // anchor is at -0.175 in its own space.
        j->anchor = -b.local * 0.5f;
      }
      // rigids, cols and made grow together, which keeps a bone's table index valid in all three;
      // connectedBody above depends on that.
      e->rigids.emplace_back(rb);
      e->cols.emplace_back(c);
      made.push_back(go);
    }
    z->SetActive(true);
    return e;
  }

  GameObject* ground = nullptr;
};

TEST_F(RagdollTest, BodiesAreHeldUntilDeathThenThrownAlongAHardShot) {
  gun->infos.isHardGun = true;
  EnemyScript* z = RagdollZombie({0, 0, 3});
  for (auto& rb : z->rigids) EXPECT_TRUE(rb->isKinematic());
  for (auto& c : z->cols) EXPECT_FALSE(c->enabled()) << "ragdoll colliders stay off while it walks";
  Step();

  ASSERT_TRUE(z->GetHit(10000, {0, 0, 1}));
  EXPECT_EQ(z->transform()->parent(), nullptr) << "the body leaves its level";
  for (auto& c : z->cols) EXPECT_TRUE(c->enabled());
  Step();
  int burst = 0;
  for (size_t i = 0; i < z->rigids.size(); ++i) {
    Rigidbody* rb = z->rigids[i].Get();
    EXPECT_FALSE(rb->isKinematic());
    // A burst limb is one scaled to zero. It is counted and left out of the speed check, which
    // holds only for bodies still whole.
    if (rb->transform()->localScale() == Vector3(0)) {
      ++burst;
      EXPECT_GT(i, 1u) << "hips and spine never burst";
      continue;
    }
    // Impulse 10 × (1..1.4) on 3 kg: 3.3 to 4.7 m/s, less what the joints take.
    EXPECT_GT(rb->velocity().z, 1.5f) << "body " << i;
  }
  EXPECT_LE(burst, 1);
}

TEST_F(RagdollTest, SoftGunKillCollapsesWithoutAThrowAndAtMostOneLimbBurstsOverManyKills) {
  gun->infos.isHardGun = false;
  EnemyScript* z = RagdollZombie({0, 0, 3});
  Step();
  ASSERT_TRUE(z->GetHit(10000, {0, 0, 1}));
  Step();
  for (auto& rb : z->rigids) {
    EXPECT_LT(std::abs(rb->velocity().z), 0.2f);
    EXPECT_NE(rb->transform()->localScale(), Vector3(0));
  }

  // Many hard kills: each bursts at most one limb, some burst one.
  gun->infos.isHardGun = true;
  int kills = 0, withBurst = 0;
  for (int n = 0; n < 20; ++n) {
    EnemyScript* e = RagdollZombie({float(n) * 2 - 20, 0, 10});
    Step();
    e->GetHit(10000, {1, 0, 0});
    int burst = 0;
    // Read without a step after the hit, since the scale is already zero when GetHit returns. The
    // comparison adds 1 for each burst limb.
    for (auto& rb : e->rigids) burst += rb->transform()->localScale() == Vector3(0);
    EXPECT_LE(burst, 1);
    withBurst += burst;
    ++kills;
  }
  // Bursting is random, so only the extremes are ruled out: out of 20 kills at least one must
  // burst a limb and at least one must not.
  EXPECT_GT(withBurst, 0);
  EXPECT_LT(withBurst, kills);
}

}  // namespace
}  // namespace world_test
