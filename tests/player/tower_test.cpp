#include "player/TowerScript.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "progress/GameMaster.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace {

constexpr float kStep = 0.02f;

struct TowerWorld {
  TowerWorld() {
    GameObject* t = engine.CreateGameObject("Tower");
    auto* volume = t->AddComponent<SphereCollider>();
    volume->isTrigger = true;
    volume->radius(6);
    tower = t->AddComponent<TowerScript>();
    tower->soldier = engine.CreateGameObject("Soldier", t->transform())->transform();
  }
  EnemyScript* Zombie(const char* name, Vector3 at, int health) {
    GameObject* z = engine.CreateGameObject(name);
    z->tag = "enemy";
    z->transform()->position(at);
    z->AddComponent<CapsuleCollider>()->radius = 0.3f;
    auto* e = z->AddComponent<EnemyScript>();
    e->enabled(false);
    e->maxHealth = e->health = health;
    return e;
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) engine.Step(kStep);
  }
  Engine engine;
  TowerScript* tower = nullptr;
};

// Once a second the tower hits its target for 5 × the level number.
TEST(TowerTest, DamageGrowsWithTheLevel) {
  const std::pair<int, int> cases[] = {{1, 5}, {4, 20}, {10, 50}};
  for (auto [level, damage] : cases) {
    GameMaster::level = level;
    TowerWorld w;
    EnemyScript* z = w.Zombie("Z", {3, 0, 0}, 10000);
    w.Run(0.99f);
    EXPECT_EQ(z->health, 10000) << "the first shot comes after a second";
    w.Run(2.2f);  // each shot waits for the first frame past its second
    EXPECT_EQ(z->health, 10000 - 3 * damage) << "level " << level;
  }
  GameMaster::level = 1;
}

// The first zombie in is the target; once it leaves (a kill switches its
// collider off), the first one left takes over.
TEST(TowerTest, TargetsInOrderOfEntryAndMovesOnWhenTheTargetLeaves) {
  GameMaster::level = 2;
  TowerWorld w;
  EnemyScript* a = w.Zombie("A", {4, 0, 0}, 10);
  w.Run(0.04f);
  EnemyScript* b = w.Zombie("B", {1, 0, 0}, 100);
  w.Run(0.04f);
  EXPECT_EQ(w.tower->currentEnemy.Get(), a);
  EXPECT_EQ(w.tower->enemies.size(), 2u);
  w.Run(1.0f);
  EXPECT_TRUE(a->IsDead());
  EXPECT_EQ(w.tower->enemies.size(), 1u) << "the kill is off the list";
  // A dead zombie's collider goes off, so it leaves the volume at once and
  // the first zombie left takes over.
  w.Run(0.04f);
  EXPECT_EQ(w.tower->currentEnemy.Get(), b);
  w.Run(1.0f);
  EXPECT_EQ(b->health, 90);
  b->transform()->position({50, 0, 0});
  w.Run(0.04f);
  EXPECT_FALSE(w.tower->currentEnemy);
  EXPECT_TRUE(w.tower->enemies.empty());
  GameMaster::level = 1;
}

}  // namespace
