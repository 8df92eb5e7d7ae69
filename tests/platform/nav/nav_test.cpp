#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/nav/NavWorld.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"

namespace mf {
namespace {

constexpr float kFrame = 1.f / 60.f;

class NavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPhysicsTypes();
    RegisterNavTypes();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kFrame);
  }
  GameObject* Box(const char* name, Transform* parent, Vector3 pos, Vector3 size) {
    GameObject* go = engine.CreateGameObject(name, parent);
    go->transform()->position(pos);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
  }
  // A ground plate whose top is at y = 0, under a new surface object.
  NavMeshSurface* Surface(const char* name, Vector3 at, Vector3 size) {
    GameObject* root = engine.CreateGameObject(name);
    root->transform()->position(at);
    Box("Ground", root->transform(), at + Vector3(0, -0.5f, 0), {size.x, 1, size.z});
    return root->AddComponent<NavMeshSurface>();
  }
  NavMeshAgent* Agent(const char* name, Vector3 pos, Transform* parent = nullptr) {
    GameObject* go = engine.CreateGameObject(name, parent);
    go->transform()->position(pos);
    go->AddComponent<CapsuleCollider>();  // a zombie's own collider: must not carve the mesh
    return go->AddComponent<NavMeshAgent>();
  }
  // Runs until the agent is within `tol` of the goal or `seconds` pass.
  bool WalkUntil(NavMeshAgent* a, Vector3 goal, float seconds, float tol = 0.3f,
                 std::vector<Vector3>* trail = nullptr) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      Frames(1);
      Vector3 p = a->transform()->position();
      if (trail) trail->push_back(p);
      if (glm::distance(Vector3(p.x, 0, p.z), Vector3(goal.x, 0, goal.z)) < tol) return true;
    }
    return false;
  }

  Engine engine;
};

TEST_F(NavTest, AgentWalksAroundAWallToItsGoalAndStopsThere) {
  NavMeshSurface* s = Surface("Village", {0, 0, 0}, {20, 1, 20});
  // A wall across the middle with a gap at x > 6.
  Box("Wall", s->transform(), {-2, 1, 0}, {16, 2, 0.5f});
  ASSERT_TRUE(s->BuildNavMesh());
  EXPECT_GT(s->PolygonCount(), 0);
  NavMeshAgent* a = Agent("Zombie", {0, 0, -5});
  Frames(1);
  ASSERT_TRUE(a->isOnNavMesh());
  const Vector3 goal{0, 0, 5};
  ASSERT_TRUE(a->SetDestination(goal));
  Frames(2);
  EXPECT_GT(a->remainingDistance(), 14.f);  // around the wall, not the straight 10
  std::vector<Vector3> trail;
  ASSERT_TRUE(WalkUntil(a, goal, 20, 0.3f, &trail));
  for (auto& p : trail) {
    if (std::abs(p.z) < 0.25f + a->radius()) {
      EXPECT_GT(p.x, 6.f) << "crossed the wall at x " << p.x;
    }
  }
  Frames(120);  // settle
  EXPECT_LT(glm::length(a->desiredVelocity()), 0.1f);
  EXPECT_LT(a->remainingDistance(), 0.2f);
  Vector3 p = a->transform()->position();
  EXPECT_LT(glm::distance(Vector3(p.x, 0, p.z), goal), 0.2f);
  EXPECT_NEAR(p.y, 0, 0.25f);
}

// A chaser retargeted every frame follows by moving the end of its path; a
// short step of the target to behind a wall makes it plan anew and go round,
// not wait at the wall.
TEST_F(NavTest, ChaserFollowsSmallRetargetsAndPlansAnewBehindAWall) {
  NavMeshSurface* s = Surface("Village", {0, 0, 0}, {20, 1, 20});
  Box("Wall", s->transform(), {-2, 1, 0}, {16, 2, 0.1f});  // gap at x > 6
  s->agentRadius = 0.2f;  // thin agents get near both sides of the wall
  ASSERT_TRUE(s->BuildNavMesh());
  NavMeshAgent* a = Agent("Zombie", {0, 0, -6});
  a->radius(0.2f);
  Frames(1);
  Vector3 target{2, 0, -3};
  for (int i = 0; i < 5 * 60; ++i) {
    target.x = std::max(target.x - 2.f / 60, -6.f);  // the player runs along the wall
    ASSERT_TRUE(a->SetDestination(target));
    Frames(1);
  }
  Vector3 p = a->transform()->position();
  EXPECT_LT(glm::distance(Vector3(p.x, 0, p.z), target), 0.5f);
  // A small retarget: the remaining distance follows at once.
  const Vector3 near = target + Vector3(0, 0, 1.5f);
  ASSERT_TRUE(a->SetDestination(near));
  Frames(1);
  p = a->transform()->position();
  EXPECT_NEAR(a->remainingDistance(), glm::distance(Vector3(p.x, 0, p.z), near), 0.15f);
  EXPECT_TRUE(WalkUntil(a, near, 3));

  a->ResetPath();
  ASSERT_TRUE(a->SetDestination({-6, 0, -0.8f}));
  ASSERT_TRUE(WalkUntil(a, {-6, 0, -0.8f}, 3, 0.2f));
  const Vector3 behind{-6, 0, 0.8f};  // 1.6 m on, through the wall
  std::vector<Vector3> trail;
  for (int i = 0; i < 10 * 60; ++i) {
    ASSERT_TRUE(a->SetDestination(behind));
    Frames(1);
    trail.push_back(a->transform()->position());
  }
  EXPECT_GT(trail[48].x, -4.5f) << "waited at the wall instead of heading for the gap";
  for (auto& q : trail) {
    if (std::abs(q.z) < 0.05f + a->radius()) {
      EXPECT_GT(q.x, 6.f) << "crossed the wall at x " << q.x;
    }
  }
  p = trail.back();
  EXPECT_LT(glm::distance(Vector3(p.x, 0, p.z), behind), 0.2f);
  // One into the wall is taken to the nearest point beside it.
  ASSERT_TRUE(a->SetDestination({-5, 0.5f, 0.02f}));
  EXPECT_GT(std::abs(a->destination().z), 0.2f);
}

// The write-back under a moved, turned and scaled parent: the agent's world
// pose is the crowd's, facing the way it walks.
TEST_F(NavTest, AgentUnderATurnedScaledParentStandsAndFacesWhereItWalks) {
  NavMeshSurface* s = Surface("Field", {0, 0, 0}, {30, 1, 30});
  ASSERT_TRUE(s->BuildNavMesh());
  GameObject* holder = engine.CreateGameObject("Horde");
  holder->transform()->position({3, 0, 2});
  holder->transform()->eulerAngles({0, 90, 0});
  holder->transform()->localScale({2, 2, 2});
  NavMeshAgent* a = Agent("Zombie", {0, 0, -8}, holder->transform());
  Frames(1);
  ASSERT_TRUE(a->SetDestination({0, 0, 8}));
  Frames(90);
  Vector3 p = a->transform()->position();
  EXPECT_NEAR(p.x, 0, 0.1f);
  EXPECT_NEAR(p.y, 0, 0.25f);
  EXPECT_GT(p.z, -4.f);
  EXPECT_GT(glm::dot(a->transform()->forward(), Vector3(0, 0, 1)), 0.98f);
  EXPECT_TRUE(WalkUntil(a, {0, 0, 8}, 6));
}

TEST_F(NavTest, VelocityDividedByThreeSlowsTheAgentThenItRecovers) {
  NavMeshSurface* s = Surface("Field", {0, 0, 0}, {40, 1, 40});
  ASSERT_TRUE(s->BuildNavMesh());
  NavMeshAgent* hit = Agent("Hit", {-6, 0, -15});
  NavMeshAgent* free = Agent("Free", {6, 0, -15});
  Frames(1);
  ASSERT_TRUE(hit->SetDestination({-6, 0, 15}));
  ASSERT_TRUE(free->SetDestination({6, 0, 15}));
  Frames(60);
  Vector3 v = hit->velocity();
  EXPECT_NEAR(glm::length(v), hit->speed(), 0.2f);
  hit->velocity(v / 3.f);
  EXPECT_NEAR(glm::length(hit->velocity()), hit->speed() / 3, 0.1f);
  float z0h = hit->transform()->position().z, z0f = free->transform()->position().z;
  Frames(20);
  float dh = hit->transform()->position().z - z0h, df = free->transform()->position().z - z0f;
  EXPECT_LT(dh, df - 0.3f);
  Frames(60);
  EXPECT_NEAR(glm::length(hit->velocity()), hit->speed(), 0.2f);  // back to speed
}

TEST_F(NavTest, AgentsOnARoadPartSpawnedAtRunTimeCrossIt) {
  auto spawnPart = [&](float z) {
    // As the car level does: the part, then its tiles and zombies in the same frame.
    GameObject* part = engine.CreateGameObject("RoadPart");
    part->transform()->position({0, 0, z});
    auto* surface = part->AddComponent<NavMeshSurface>();
    surface->buildOnEnable = true;
    for (float tz : {-16.f, -8.f, 0.f, 8.f, 16.f}) Box("Tile", part->transform(), {0, -0.1f, z + tz}, {20, 0.2f, 8});
    std::vector<NavMeshAgent*> zs;
    for (float x : {-6.f, -2.f, 3.f, 7.f})
      zs.push_back(Agent("Zombie", {x, 0.0079f, z + x}, part->transform()));
    return std::make_pair(part, zs);
  };
  auto [first, firstZombies] = spawnPart(0);
  Frames(1);
  auto [second, zombies] = spawnPart(40);
  Frames(1);
  for (auto* zb : zombies) EXPECT_TRUE(zb->isOnNavMesh()) << "agent colliders carved the mesh";
  Frames(120);  // the 2 s the part waits
  std::vector<Vector3> goals;
  for (auto* zb : zombies) {
    Vector3 p = zb->transform()->position();
    Vector3 g{p.x <= 0 ? p.x + 6 : p.x - 6, 0, p.z};
    goals.push_back(g);
    EXPECT_TRUE(zb->SetDestination(g));
  }
  Destroy(first);  // the part behind the car goes, with its zombies
  Frames(300);
  for (size_t i = 0; i < zombies.size(); ++i) {
    Vector3 p = zombies[i]->transform()->position();
    EXPECT_LT(glm::distance(Vector3(p.x, 0, p.z), goals[i]), 0.5f) << "zombie " << i;
  }
}

TEST_F(NavTest, HandMovesSlideAlongTheSurfaceAndLongJumpsWarp) {
  NavMeshSurface* s = Surface("Village", {0, 0, 0}, {20, 1, 20});
  Box("House", s->transform(), {0, 1.5f, 3}, {6, 3, 2});
  ASSERT_TRUE(s->BuildNavMesh());
  NavMeshAgent* player = Agent("Player", {0, 0, -3});
  Frames(1);
  // Walk straight at the house by moving the transform, as the touch movement does.
  for (int i = 0; i < 120; ++i) {
    Transform* t = player->transform();
    t->position(t->position() + Vector3(0.02f, 0, 0.1f));
    Frames(1);
  }
  Vector3 p = player->transform()->position();
  EXPECT_LT(p.z, 2.f - 0.4f) << "walked into the house";
  EXPECT_GT(p.x, 1.f) << "should slide along the wall";
  EXPECT_NEAR(p.y, 0, 0.25f);
  // A return to base is a warp, not a walk through the house.
  player->transform()->position({-8, 0, 8});
  Frames(1);
  EXPECT_TRUE(player->isOnNavMesh());
  EXPECT_LT(glm::distance(player->transform()->position(), Vector3(-8, 0, 8)), 0.3f);
  // Put far from any navmesh: it lets go and waits where it was put...
  player->transform()->position({0, 0, -40});
  Frames(1);
  EXPECT_FALSE(player->isOnNavMesh());
  EXPECT_EQ(player->transform()->position(), Vector3(0, 0, -40));
  // ...until it is back over one.
  player->transform()->position({0, 0, -8});
  Frames(1);
  EXPECT_TRUE(player->isOnNavMesh());
}

TEST_F(NavTest, DisabledAgentIgnoresDestinationsAndWaitingAgentJoinsLater) {
  NavMeshAgent* a = Agent("Zombie", {0, 0, 0});
  Frames(1);
  EXPECT_FALSE(a->isOnNavMesh());  // no surface yet: waits
  EXPECT_TRUE(a->SetDestination({5, 0, 0}));
  NavMeshSurface* s = Surface("Late", {0, 0, 0}, {20, 1, 20});
  ASSERT_TRUE(s->BuildNavMesh());
  Frames(1);
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(WalkUntil(a, {5, 0, 0}, 5));

  a->enabled(false);
  EXPECT_FALSE(a->SetDestination({-5, 0, 0}));
  Vector3 before = a->transform()->position();
  Frames(60);
  EXPECT_EQ(a->transform()->position(), before);
  EXPECT_EQ(glm::length(a->velocity()), 0);
  a->enabled(true);
  Frames(60);
  EXPECT_LT(glm::distance(a->transform()->position(), before), 0.05f);  // no stale order
}

TEST_F(NavTest, SurfacesAreIndependentAndRebuildKeepsAgentsGoing) {
  NavMeshSurface* village = Surface("Village", {0, 0, 0}, {20, 1, 20});
  NavMeshSurface* cave = Surface("Cave", {100, 0, 0}, {10, 1, 10});
  ASSERT_TRUE(village->BuildNavMesh());
  ASSERT_TRUE(cave->BuildNavMesh());
  NavMeshAgent* v = Agent("VillageZombie", {-5, 0, 0});
  NavMeshAgent* c = Agent("CaveZombie", {100, 0, -3}, cave->transform());
  Frames(1);
  ASSERT_TRUE(v->isOnNavMesh() && c->isOnNavMesh());
  EXPECT_FALSE(c->SetDestination({0, 0, 200}));  // nowhere near its surface
  EXPECT_TRUE(c->SetDestination({80, 0, 0}));     // on another surface: to the cave's near edge
  EXPECT_LT(c->destination().x, 96.f);
  EXPECT_GT(c->destination().x, 94.f);
  EXPECT_TRUE(c->SetDestination({100, 0, 3}));
  EXPECT_TRUE(v->SetDestination({5, 0, 0}));
  Frames(30);
  ASSERT_TRUE(village->BuildNavMesh());  // rebuild while walking
  EXPECT_TRUE(v->isOnNavMesh());
  EXPECT_TRUE(WalkUntil(v, {5, 0, 0}, 6));
  EXPECT_TRUE(WalkUntil(c, {100, 0, 3}, 6));

  cave->gameObject()->SetActive(false);  // leaving the cave: its surface and agents pause
  village->gameObject()->SetActive(false);
  village->gameObject()->SetActive(true);
  Frames(1);
  EXPECT_TRUE(v->isOnNavMesh());
}

TEST_F(NavTest, BuildWithoutGeometryFailsLoudlyAndKeepsTheOldMesh) {
  GameObject* empty = engine.CreateGameObject("Empty");
  auto* s = empty->AddComponent<NavMeshSurface>();
  LogCapture log;
  EXPECT_FALSE(s->BuildNavMesh());
  EXPECT_TRUE(log.Contains("Empty"));
  EXPECT_FALSE(s->HasNavMesh());
  GameObject* g = Box("Ground", empty->transform(), {0, -0.5f, 0}, {10, 1, 10});
  ASSERT_TRUE(s->BuildNavMesh());
  g->GetComponent<Collider>()->enabled(false);
  EXPECT_FALSE(s->BuildNavMesh());
  EXPECT_TRUE(s->HasNavMesh());
}


// Boxes are solid: a house has no floor inside, a turned house blocks its
// turned footprint, and a slab hanging 1.2 m above the ground takes the head
// room under it, while the ground beside them and the roofs stay walkable.
TEST_F(NavTest, BoxesAreSolidAndKeepAgentsOutOfAndFromUnderThem) {
  NavMeshSurface* s = Surface("Yard", {0, 0, 0}, {20, 1, 20});
  Box("Slab", s->transform(), {0, 2.1f, 0}, {6, 1.8f, 6});   // underside at 1.2, top at 3
  Box("House", s->transform(), {6, 1.5f, 6}, {4, 3, 4});     // standing on the ground
  GameObject* turned = Box("Turned", s->transform(), {-6, 1.5f, 6}, {4, 3, 4});
  turned->transform()->eulerAngles({0, 45, 0});
  ASSERT_TRUE(s->BuildNavMesh());
  NavWorld& nav = engine.GetSystem<NavWorld>();
  Vector3 hit;
  struct Probe {
    Vector3 at;
    bool walkable;
  };
  const Probe probes[] = {
      {{0, 0, 0}, false},     // under the slab
      {{-6, 0, -6}, true},    // open ground
      {{0, 3, 0}, true},      // on the slab
      {{6, 3, 6}, true},      // on the roof
      {{6, 0, 6}, false},     // inside the house
      {{-3.8f, 0, 6}, false},  // inside the turned house's corner
      {{-4, 0, 8}, true},     // beside its side, inside where it would stand unturned
  };
  for (const Probe& p : probes)
    EXPECT_EQ(nav.SamplePosition(p.at, hit, 0.4f), p.walkable) << p.at.x << ", " << p.at.y << ", " << p.at.z;
}

TEST_F(NavTest, AgentsAndSurfacesAreAuthoredInTemplates) {
  RegisterNavTypes();  // idempotent
  auto& reg = TypeRegistry::Instance();
  Template t;
  t.name = "zombie";
  t.root.name = "Zombie";
  t.root.components.push_back({reg.Find("NavMeshAgent"), {{"speed", 5}, {"radius", 0.3}, {"acceleration", 20}}, "/c/0"});
  GameObject* z = Instantiate(t);
  ASSERT_NE(z, nullptr);
  auto* a = z->GetComponent<NavMeshAgent>();
  EXPECT_EQ(a->speed(), 5);
  EXPECT_FLOAT_EQ(a->radius(), 0.3f);
  EXPECT_EQ(a->acceleration(), 20);
  EXPECT_NE(reg.Find("NavMeshSurface")->FindField("buildOnEnable"), nullptr);
}

}  // namespace
}  // namespace mf
