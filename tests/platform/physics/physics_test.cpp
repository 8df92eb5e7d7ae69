#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

namespace mf {
namespace {

using Log_ = std::vector<std::string>;

// Writes "receiver:Event:other" for every trigger callback it hears.
class Recorder : public Behaviour {
 public:
  Log_* log = nullptr;
  void OnTriggerEnter(Collider& c) override { log->push_back(name() + ":Enter:" + c.name()); }
  void OnTriggerStay(Collider& c) override { log->push_back(name() + ":Stay:" + c.name()); }
  void OnTriggerExit(Collider& c) override { log->push_back(name() + ":Exit:" + c.name()); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterPhysicsTypes(); }
  // One frame of exactly one fixed step.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(Time::fixedDeltaTime);
  }
  GameObject* Make(const std::string& name, Vector3 pos) {
    GameObject* go = engine.CreateGameObject(name);
    go->transform()->position(pos);
    return go;
  }
  Recorder* Record(GameObject* go) {
    auto* r = go->AddComponent<Recorder>();
    r->log = &log;
    return r;
  }
  Log_ Take() {
    Log_ out;
    out.swap(log);
    return out;
  }
  GameObject* Ground(float top = -0.001f) {
    GameObject* g = Make("Ground", {0, top - 0.5f, 0});
    g->AddComponent<BoxCollider>()->size = {100, 1, 100};
    return g;
  }

  Engine engine;
  Log_ log;
};

// --- triggers ------------------------------------------------------------------

struct EndCase {
  const char* what;
  void (*end)(GameObject* trigger, GameObject* mover);
  void (*restore)(GameObject* trigger, GameObject* mover);  // null: cannot come back
  Log_ afterEnd;
};

TEST_F(PhysicsTest, TriggerSequenceTable) {
  const std::vector<EndCase> cases = {
      {"mover leaves",
       [](GameObject*, GameObject* m) { m->transform()->position({5, 0, 0}); },
       [](GameObject*, GameObject* m) { m->transform()->position({0.5f, 0, 0}); },
       {"T:Exit:M", "M:Exit:T"}},
      {"mover collider disabled",
       [](GameObject*, GameObject* m) { m->GetComponent<Collider>()->enabled(false); },
       [](GameObject*, GameObject* m) { m->GetComponent<Collider>()->enabled(true); },
       {"T:Exit:M"}},
      {"mover object deactivated",
       [](GameObject*, GameObject* m) { m->SetActive(false); },
       [](GameObject*, GameObject* m) { m->SetActive(true); },
       {"T:Exit:M"}},
      {"trigger collider disabled",
       [](GameObject* t, GameObject*) { t->GetComponent<Collider>()->enabled(false); },
       [](GameObject* t, GameObject*) { t->GetComponent<Collider>()->enabled(true); },
       {"M:Exit:T"}},
      {"trigger's parent deactivated",
       [](GameObject* t, GameObject*) { t->transform()->parent()->gameObject()->SetActive(false); },
       [](GameObject* t, GameObject*) { t->transform()->parent()->gameObject()->SetActive(true); },
       {"M:Exit:T"}},
      // A destroy takes effect at the end of the frame: this step still stays.
      {"mover destroyed", [](GameObject*, GameObject* m) { Destroy(m); }, nullptr,
       {"T:Stay:M", "M:Stay:T", "T:Exit:M"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Log_ events;  // outlives the engine
    Engine local;
    auto mk = [&](const char* name, Transform* parent) {
      GameObject* go = local.CreateGameObject(name, parent);
      go->AddComponent<Recorder>()->log = &events;
      return go;
    };
    GameObject* holder = local.CreateGameObject("Holder");
    GameObject* t = mk("T", holder->transform());
    auto* box = t->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    GameObject* m = mk("M", nullptr);
    m->transform()->position({5, 0, 0});
    m->AddComponent<SphereCollider>()->radius(0.25f);
    auto step = [&] {
      local.Step(Time::fixedDeltaTime);
      Log_ out;
      out.swap(events);
      return out;
    };

    EXPECT_EQ(step(), Log_{});
    m->transform()->position({0.5f, 0, 0});
    EXPECT_EQ(step(), (Log_{"T:Enter:M", "M:Enter:T", "T:Stay:M", "M:Stay:T"}));
    EXPECT_EQ(step(), (Log_{"T:Stay:M", "M:Stay:T"}));
    c.end(t, m);
    EXPECT_EQ(step(), c.afterEnd);
    EXPECT_EQ(step(), Log_{});
    EXPECT_EQ(local.GetSystem<PhysicsWorld>().PairCount(), 0u);
    if (c.restore) {
      c.restore(t, m);
      EXPECT_EQ(step(), (Log_{"T:Enter:M", "M:Enter:T", "T:Stay:M", "M:Stay:T"}));
    }
  }
}

TEST_F(PhysicsTest, EntersOfOneStepComeInColliderOrderAndSkipDisabledBehaviours) {
  GameObject* t = Make("T", {0, 0, 0});
  auto* box = t->AddComponent<BoxCollider>();
  box->size = {10, 2, 10};
  box->isTrigger = true;
  Record(t);
  Recorder* silent = Record(t);
  silent->enabled(false);
  // Created first, but placed last along x: order follows creation, not space.
  GameObject* a = Make("A", {30, 0, 0});
  a->AddComponent<SphereCollider>();
  GameObject* b = Make("B", {30, 0, 0});
  b->AddComponent<SphereCollider>();
  Step();
  a->transform()->position({3, 0, 0});
  b->transform()->position({-3, 0, 0});
  Step();
  EXPECT_EQ(Take(), (Log_{"T:Enter:A", "T:Enter:B", "T:Stay:A", "T:Stay:B"}));
}

TEST_F(PhysicsTest, ExitOfADestroyedColliderArrivesWhileItStillExists) {
  GameObject* t = Make("T", {0, 0, 0});
  auto* s = t->AddComponent<SphereCollider>();
  s->isTrigger = true;
  s->radius(2);
  struct TagReader : Behaviour {
    std::string seen;
    void OnTriggerExit(Collider& c) override { seen = c.tag() + "/" + c.gameObject()->name; }
  };
  auto* reader = t->AddComponent<TagReader>();
  GameObject* z = Make("Zombie", {1, 0, 0});
  z->tag = "enemy";
  z->AddComponent<CapsuleCollider>();
  Step(2);
  Destroy(z);
  Step();  // the destroy sweep at the end of this frame hands out the Exit
  EXPECT_EQ(reader->seen, "enemy/Zombie");
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>().PairCount(), 0u);
}

TEST_F(PhysicsTest, SphereRadiusChangesAtRunTime) {
  GameObject* p = Make("P", {0, 0, 0});
  auto* reach = p->AddComponent<SphereCollider>();
  reach->isTrigger = true;
  reach->radius(1);
  Record(p);
  GameObject* z = Make("Z", {3, 0, 0});
  z->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  Step();
  EXPECT_EQ(Take(), Log_{});
  reach->radius(4);
  Step();
  EXPECT_EQ(Take(), (Log_{"P:Enter:Z", "P:Stay:Z"}));
  reach->radius(1);
  Step();
  EXPECT_EQ(Take(), Log_{"P:Exit:Z"});
  LogCapture capture;
  reach->radius(-2);
  EXPECT_FLOAT_EQ(reach->radius(), 1);
  EXPECT_TRUE(capture.Contains("radius"));
}

// A sphere and a capsule overlap exactly when the sphere's centre is nearer
// than the two radii to the capsule's segment: beside it, at its caps, along
// each axis, turned, and with the trigger on either side.
TEST_F(PhysicsTest, SphereAndCapsuleOverlapByTheirTrueShapes) {
  struct Case {
    const char* what;
    int direction;
    Vector3 at;
    Vector3 euler;
    bool triggerOnCapsule;
    bool overlaps;
  };
  // Sphere radius 1 at the origin; capsule radius 0.5, height 2 (segment half 0.5).
  const Case cases[] = {
      {"beside, just touching", 1, {1.45f, 0, 0}, {}, false, true},
      {"beside, just apart", 1, {1.55f, 0, 0}, {}, false, false},
      {"below its lower cap", 1, {0, 1.95f, 0}, {}, false, true},
      {"just under its lower cap", 1, {0, 2.05f, 0}, {}, false, false},
      {"lying along z, beside", 2, {0, 0, 1.95f}, {}, false, true},
      {"lying along z, off its end", 2, {0, 0, 2.05f}, {}, false, false},
      {"turned to lie along x, at its end", 1, {1.95f, 0, 0}, {0, 0, 90}, false, true},
      {"turned to lie along x, past its end", 1, {2.05f, 0, 0}, {0, 0, 90}, false, false},
      {"diagonal off a cap", 1, {1.0f, 1.5f, 0}, {}, false, true},   // 1.118 from the cap centre
      {"diagonal past a cap", 1, {1.1f, 1.6f, 0}, {}, false, false},  // 1.556
      {"trigger on the capsule, touching", 1, {1.45f, 0, 0}, {}, true, true},
      {"trigger on the capsule, apart", 1, {1.55f, 0, 0}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* ball = Make("Ball", {0, 0, 0});
    auto* sphere = ball->AddComponent<SphereCollider>();
    sphere->radius(1);
    sphere->isTrigger = !c.triggerOnCapsule;
    GameObject* zombie = Make("Capsule", c.at);
    zombie->transform()->eulerAngles(c.euler);
    auto* capsule = zombie->AddComponent<CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 2;
    capsule->direction = c.direction;
    capsule->isTrigger = c.triggerOnCapsule;
    Record(c.triggerOnCapsule ? zombie : ball);
    Step();
    const Log_ expected = !c.overlaps ? Log_{}
                          : c.triggerOnCapsule ? Log_{"Capsule:Enter:Ball", "Capsule:Stay:Ball"}
                                               : Log_{"Ball:Enter:Capsule", "Ball:Stay:Capsule"};
    EXPECT_EQ(Take(), expected);
    engine.DestroyImmediate(ball);
    engine.DestroyImmediate(zombie);
    Take();
  }
}

// Bullet's own verdict for two collision objects placed as given: the deepest
// point of its default algorithm (GJK and EPA for a box and a capsule or sphere).
class BulletReference {
 public:
  float Distance(btCollisionObject& a, btCollisionObject& b) {
    struct Deepest : btCollisionWorld::ContactResultCallback {
      float d = BT_LARGE_FLOAT;
      btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        d = std::min(d, static_cast<float>(p.getDistance()));
        return 0;
      }
    } deepest;
    world_.contactPairTest(&a, &b, deepest);
    return deepest.d;
  }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};
};

// Capsules and spheres against boxes, one side a trigger, overlap exactly when
// Bullet's GJK says so: turned anyhow, and many cases near the box's edges and
// corners, which Bullet rounds by the box's margin (a sharp box would overlap
// sooner).
TEST_F(PhysicsTest, CapsuleOrSphereAndBoxOverlapAsBulletsOwnTestSays) {
  std::mt19937 rng(7);
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto turn = [&] {
    Quaternion q(uni(-1, 1), uni(-1, 1), uni(-1, 1), uni(-1, 1));
    return glm::length(q) > 1e-3f ? glm::normalize(q) : Quaternion(1, 0, 0, 0);
  };
  BulletReference bullet;
  int verdicts[2][2][2] = {};  // [a sphere][near an edge or corner][overlaps]
  for (int i = 0; i < 2400; ++i) {
    const bool nearEdge = i % 2 == 1;
    const bool triggerOnCapsule = i % 4 >= 2;
    const bool sphere = i % 8 >= 4;
    const Vector3 half(uni(0.2f, 1.5f), uni(0.2f, 1.5f), uni(0.2f, 1.5f));
    const Quaternion boxTurn = turn();
    const Vector3 boxAt(uni(-3, 3), uni(-3, 3), uni(-3, 3));
    const float radius = uni(0.1f, 0.5f), cylinder = sphere ? 0.f : uni(0.1f, 2.f);
    const int direction = static_cast<int>(rng() % 3);
    Vector3 axisDir(0);
    axisDir[direction] = 1;
    Vector3 capsuleAt;
    Quaternion capsuleTurn;
    if (!nearEdge) {
      capsuleTurn = turn();
      const Vector3 reach = half + Vector3(radius + cylinder / 2 + 0.1f);
      capsuleAt = boxAt + Vector3(uni(-reach.x, reach.x), uni(-reach.y, reach.y), uni(-reach.z, reach.z));
    } else {
      // One end of the segment just off a corner (or an edge) of the box,
      // the capsule leaning away from it.
      Vector3 sign(rng() % 2 ? 1.f : -1.f, rng() % 2 ? 1.f : -1.f, rng() % 2 ? 1.f : -1.f);
      Vector3 corner = half * sign;
      if (rng() % 2) {
        const int along = static_cast<int>(rng() % 3);
        sign[along] = 0;
        corner[along] = uni(-half[along], half[along]);
      }
      const Vector3 out = glm::normalize(sign);
      const Vector3 end = corner + out * (radius + uni(-0.06f, 0.06f));
      Vector3 lean = glm::normalize(out + Vector3(uni(-0.5f, 0.5f), uni(-0.5f, 0.5f), uni(-0.5f, 0.5f)));
      if (glm::dot(lean, out) < 0.3f) lean = out;
      capsuleTurn = glm::rotation(axisDir, boxTurn * lean);
      capsuleAt = boxAt + boxTurn * (end + lean * (cylinder / 2));
    }

    GameObject* block = Make("Box", boxAt);
    block->transform()->rotation(boxTurn);
    auto* box = block->AddComponent<BoxCollider>();
    box->size = half * 2.f;
    box->isTrigger = !triggerOnCapsule;
    GameObject* zombie = Make("Capsule", capsuleAt);
    zombie->transform()->rotation(capsuleTurn);
    if (sphere) {
      auto* ball = zombie->AddComponent<SphereCollider>();
      ball->radius(radius);
      ball->isTrigger = triggerOnCapsule;
    } else {
      auto* capsule = zombie->AddComponent<CapsuleCollider>();
      capsule->radius = radius;
      capsule->height = cylinder + 2 * radius;
      capsule->direction = direction;
      capsule->isTrigger = triggerOnCapsule;
    }
    Step();
    const bool engineSays = engine.GetSystem<PhysicsWorld>().PairCount() == 1;

    auto pose = [](const Transform* t) {
      const Quaternion q = t->rotation();
      const Vector3 p = t->position();
      return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
    };
    btBoxShape boxShape(btVector3(half.x, half.y, half.z));
    std::unique_ptr<btConvexInternalShape> capsuleShape;
    if (sphere) capsuleShape = std::make_unique<btSphereShape>(radius);
    else if (direction == 0) capsuleShape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
    else if (direction == 2) capsuleShape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    else capsuleShape = std::make_unique<btCapsuleShape>(radius, cylinder);
    btCollisionObject a, b;
    a.setCollisionShape(&boxShape);
    a.setWorldTransform(pose(block->transform()));
    b.setCollisionShape(capsuleShape.get());
    b.setWorldTransform(pose(zombie->transform()));
    const float d = bullet.Distance(a, b);
    engine.DestroyImmediate(block);
    engine.DestroyImmediate(zombie);
    if (std::abs(d) < 1e-4f) continue;  // touching: either answer is right
    SCOPED_TRACE("case " + std::to_string(i) + ", Bullet's distance " + std::to_string(d));
    EXPECT_EQ(engineSays, d < 0);
    ++verdicts[sphere][nearEdge][d < 0];
  }
  // Both answers came up often in every kind of case.
  for (auto& shape : verdicts)
    for (auto& kind : shape)
      for (int n : kind) EXPECT_GT(n, 100);
}

TEST_F(PhysicsTest, FallingBodyPassesThroughATriggerWithEnterAndExit) {
  GameObject* zone = Make("Zone", {0, 5, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {4, 1, 4};
  Record(zone);
  GameObject* ball = Make("Ball", {0, 8, 0});
  ball->AddComponent<SphereCollider>()->radius(0.25f);
  ball->AddComponent<Rigidbody>();
  Step(90);
  Log_ got = Take();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.front(), "Zone:Enter:Ball");
  EXPECT_EQ(got.back(), "Zone:Exit:Ball");
  EXPECT_LT(ball->transform()->position().y, 3.f);  // the trigger did not stop it
}

// Pairs that end and begin over several steps keep creation order, whichever
// storage a new pair lands in.
TEST_F(PhysicsTest, StayOrderFollowsPairCreationThroughEndsAndReentries) {
  GameObject* t = Make("T", {0, 0, 0});
  auto* box = t->AddComponent<BoxCollider>();
  box->size = {10, 2, 10};
  box->isTrigger = true;
  Record(t);
  std::vector<GameObject*> m;
  for (const char* n : {"A", "B", "C", "D", "E"}) {
    m.push_back(Make(n, {30, 0, 0}));
    m.back()->AddComponent<SphereCollider>()->radius(0.25f);
  }
  auto stays = [&] {
    Step();
    Log_ out;
    for (auto& e : Take())
      if (e.find(":Stay:") != std::string::npos) out.push_back(e.substr(e.size() - 1));
    return out;
  };
  for (int i = 0; i < 4; ++i) {  // A, B, C, D enter one step apart
    m[static_cast<size_t>(i)]->transform()->position({static_cast<float>(i) - 2, 0, 0});
    Step();
  }
  Take();
  EXPECT_EQ(stays(), (Log_{"A", "B", "C", "D"}));
  m[1]->transform()->position({30, 0, 0});  // B leaves
  m[4]->transform()->position({3, 0, 0});   // E enters in the same step
  EXPECT_EQ(stays(), (Log_{"A", "C", "D", "E"}));
  m[2]->GetComponent<Collider>()->enabled(false);
  EXPECT_EQ(stays(), (Log_{"A", "D", "E"}));
  m[2]->GetComponent<Collider>()->enabled(true);
  m[1]->transform()->position({-3, 0, 0});
  // Same step: entered in collider order, after the older pairs.
  EXPECT_EQ(stays(), (Log_{"A", "D", "E", "B", "C"}));
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>().PairCount(), 5u);
}

// Stay is handed only to behaviours whose type declares it, so the detection
// must see an override made by a base class and by a type made from content.
struct StayBase : Behaviour {
  Log_* log = nullptr;
  void OnTriggerStay(Collider& c) override { log->push_back(name() + ":Stay:" + c.name()); }
};
struct StayDerived : StayBase {};
struct EnterOnly : Behaviour {
  Log_* log = nullptr;
  void OnTriggerEnter(Collider& c) override { log->push_back(name() + ":Enter:" + c.name()); }
};

TEST_F(PhysicsTest, StayReachesInheritedAndContentMadeOverrides) {
  TypeRegistry::Instance().Component<StayDerived>("PhysicsTestStayDerived");
  GameObject* t = Make("T", {0, 0, 0});
  auto* s = t->AddComponent<SphereCollider>();
  s->isTrigger = true;
  s->radius(2);
  t->AddComponent<StayDerived>()->log = &log;
  static_cast<StayDerived*>(t->AddComponent(*TypeRegistry::Instance().Find("PhysicsTestStayDerived")))->log = &log;
  t->AddComponent<EnterOnly>()->log = &log;
  GameObject* z = Make("Z", {1, 0, 0});
  z->AddComponent<BoxCollider>();
  Step();
  EXPECT_EQ(Take(), (Log_{"T:Enter:Z", "T:Stay:Z", "T:Stay:Z"}));
  Step();
  EXPECT_EQ(Take(), (Log_{"T:Stay:Z", "T:Stay:Z"}));
}

// Stay skips a side none of whose behaviours overrides it, decided when that
// side's turn comes: a listener that the first side's Stay adds to the second
// object hears Stay in the same hand-out; the first side hears it, though the
// second side's behaviours do not.
struct AddsAListener : Behaviour {
  Log_* log = nullptr;
  GameObject* to = nullptr;
  void OnTriggerStay(Collider& c) override {
    log->push_back(name() + ":Stay:" + c.name());
    if (!to) return;
    to->AddComponent<Recorder>()->log = log;
    to = nullptr;
  }
};

TEST_F(PhysicsTest, StaySkipsOnlyASideThatNobodyOnItHears) {
  GameObject* t = Make("T", {0, 0, 0});
  auto* s = t->AddComponent<SphereCollider>();
  s->isTrigger = true;
  s->radius(2);
  auto* adder = t->AddComponent<AddsAListener>();
  adder->log = &log;
  GameObject* z = Make("Z", {1, 0, 0});
  z->AddComponent<BoxCollider>();
  z->AddComponent<EnterOnly>()->log = &log;
  Step();
  EXPECT_EQ(Take(), (Log_{"Z:Enter:T", "T:Stay:Z"}));
  adder->to = z;
  Step();
  EXPECT_EQ(Take(), (Log_{"T:Stay:Z", "Z:Stay:T"}));
  Step();
  EXPECT_EQ(Take(), (Log_{"T:Stay:Z", "Z:Stay:T"}));
}

// Changes made by callbacks while events are handed out: the hand-out goes on
// over what is left, the ended pairs report their Exit at the next step, the
// new collider enters then, and a step asked for from a callback is refused.
TEST_F(PhysicsTest, CallbacksThatChangeTheWorldTakeEffectAtTheNextStep) {
  GameObject* t = Make("T", {0, 0, 0});
  auto* box = t->AddComponent<BoxCollider>();
  box->size = {10, 2, 10};
  box->isTrigger = true;
  Record(t);
  GameObject* a = Make("A", {-2, 0, 0});
  GameObject* b = Make("B", {0, 0, 0});
  GameObject* late = Make("L", {2, 0, 0});
  for (GameObject* g : {a, b, late}) g->AddComponent<SphereCollider>()->radius(0.25f);
  late->GetComponent<Collider>()->enabled(false);
  struct Meddler : Behaviour {
    GameObject *b = nullptr, *late = nullptr;
    bool armed = false;
    void OnTriggerStay(Collider&) override {
      if (!armed) return;
      armed = false;
      b->GetComponent<Collider>()->enabled(false);
      late->GetComponent<Collider>()->enabled(true);
      gameObject()->engine().GetSystem<PhysicsWorld>().FixedStep();
    }
  };
  auto* meddler = a->AddComponent<Meddler>();
  meddler->b = b;
  meddler->late = late;
  Step();
  Take();
  PhysicsWorld& world = engine.GetSystem<PhysicsWorld>();
  const uint64_t steps = world.StepCount();
  meddler->armed = true;
  LogCapture capture;
  Step();
  EXPECT_EQ(Take(), (Log_{"T:Stay:A"}));  // B's pair ended during the walk
  EXPECT_EQ(world.StepCount(), steps + 1);
  EXPECT_TRUE(capture.Contains("trigger callback"));
  Step();
  EXPECT_EQ(Take(), (Log_{"T:Exit:B", "T:Enter:L", "T:Stay:A", "T:Stay:L"}));
  EXPECT_EQ(world.PairCount(), 2u);
}

// --- ray casts -----------------------------------------------------------------

TEST_F(PhysicsTest, RayFromZeroDownHitsGroundJustBelowAndPassesTriggers) {
  Ground(-0.001f);
  GameObject* zone = Make("Zone", {3, 0, 4});
  auto* trig = zone->AddComponent<BoxCollider>();
  trig->isTrigger = true;
  trig->size = {4, 4, 4};
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 0, 4}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->name(), "Ground");
  EXPECT_NEAR(hit.point.y, -0.001f, 1.5e-3f);
  EXPECT_LE(hit.distance, 0.002f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({3, 5, 4}, {0, -1, 0}, hit, 100, QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider->name(), "Zone");

  EXPECT_FALSE(Physics::Raycast({200, 0, 0}, {0, -1, 0}));       // off the ground
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));          // no direction
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 2));  // too short
}

TEST_F(PhysicsTest, RaySeesCollidersMovedThisFrameAndNotDisabledOnes) {
  GameObject* box = Make("Box", {0, 0, 0});
  auto* c = box->AddComponent<BoxCollider>();
  Step();
  box->transform()->position({10, 0, 0});  // no step since
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
  c->size = {1, 3, 1};  // an authored value changed at run time
  ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-4f);
  c->enabled(false);
  EXPECT_FALSE(Physics::Raycast({10, 5, 0}, {0, -1, 0}));
}

// Boxes, spheres and capsules are solved exactly in their own frames: rotated,
// scaled, offset by their centre; a ray that starts on a surface and goes in
// hits at distance 0, one that starts inside or leaves does not.
TEST_F(PhysicsTest, RayCastTable) {
  const float s2 = std::sqrt(2.f);
  GameObject* box = Make("Box", {0, 0, 0});
  box->transform()->rotation(glm::angleAxis(glm::radians(45.f), Vector3(0, 1, 0)));
  box->AddComponent<BoxCollider>()->size = {2, 2, 2};
  GameObject* big = Make("Big", {10, 0, 0});
  big->transform()->localScale({2, 2, 2});
  auto* bc = big->AddComponent<BoxCollider>();
  bc->center = {0, 0.5f, 0};  // at scale 2: x 9..11, y 0..2
  GameObject* ball = Make("Ball", {0, 0, 10});
  ball->AddComponent<SphereCollider>()->radius(1);
  GameObject* pill = Make("Pill", {10, 0, 10});
  auto* cap = pill->AddComponent<CapsuleCollider>();
  cap->radius = 0.5f;
  cap->height = 3;
  cap->direction = 0;  // along x: end spheres about 9 and 11, reaching 8.5 and 11.5
  struct Case {
    const char* what;
    Vector3 origin, dir;
    const char* hits;  // null: no hit
    float distance;
    Vector3 normal;
  };
  const std::vector<Case> cases = {
      {"rotated box, onto its edge", {-5, 0, 0}, {1, 0, 0}, "Box", 5 - s2, glm::normalize(Vector3(-1, 0, -1))},
      {"rotated box, onto its top", {0.3f, 5, 0}, {0, -1, 0}, "Box", 4, {0, 1, 0}},
      {"rotated box, past its corner", {1.5f, 5, 0}, {0, -1, 0}, nullptr, 0, {}},
      {"on the top, going in", {0, 1, 0}, {0, -1, 0}, "Box", 0, {0, 1, 0}},
      {"a hair inside the top, going in", {0, 0.9999f, 0}, {0, -1, 0}, "Box", 0, {0, 1, 0}},
      {"on the top, leaving", {0, 1, 0}, {0, 1, 0}, nullptr, 0, {}},
      {"along the top", {-0.2f, 1, 0}, {0, 0, 1}, nullptr, 0, {}},
      {"inside the box", {0, 0, 0}, {0, -1, 0}, nullptr, 0, {}},
      {"scaled box with centre", {10, 9, 0}, {0, -1, 0}, "Big", 7, {0, 1, 0}},
      {"scaled box from the side", {5, 0.5f, 0}, {1, 0, 0}, "Big", 4, {-1, 0, 0}},
      {"sphere, slanted", {-3, 1, 10}, glm::normalize(Vector3(3, -1, 0)), "Ball", std::sqrt(10.f) - 1, glm::normalize(Vector3(-3, 1, 0))},
      {"sphere, on it, going in", {0, 1, 10}, {0, -1, 0}, "Ball", 0, {0, 1, 0}},
      {"sphere, from inside", {0, 0, 10}, {0, -1, 0}, nullptr, 0, {}},
      {"capsule, onto its side", {10, 5, 10}, {0, -1, 0}, "Pill", 4.5f, {0, 1, 0}},
      {"capsule, onto its end", {5, 0, 10}, {1, 0, 0}, "Pill", 3.5f, {-1, 0, 0}},
      {"capsule, onto its end's rim", {11.3f, 5, 10}, {0, -1, 0}, "Pill", 5 - 0.4f, {0.6f, 0.8f, 0}},
      {"capsule, from inside", {10, 0, 10}, {0, 1, 0}, nullptr, 0, {}},
      {"beyond the range", {0, 5, 10}, {0, -1, 0}, nullptr, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    bool got = Physics::Raycast(c.origin, c.dir, hit, c.what == std::string("beyond the range") ? 3.5f : 50.f);
    ASSERT_EQ(got, c.hits != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.collider->name(), c.hits);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_LT(glm::distance(hit.point, c.origin + c.dir * c.distance), 1e-4f);
    EXPECT_LT(glm::distance(hit.normal, c.normal), 1e-4f);
  }
}

TEST_F(PhysicsTest, RayNamesTheHitColliderOfASimulatedBody) {
  GameObject* go = Make("Crate", {0, 5, 0});
  go->AddComponent<BoxCollider>()->size = {1, 1, 1};
  auto* knob = go->AddComponent<SphereCollider>();
  knob->center = {3, 0, 0};
  knob->radius(0.5f);
  auto* rb = go->AddComponent<Rigidbody>();
  rb->useGravity = false;
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.Get(), knob);
  EXPECT_NEAR(hit.point.y, 5.5f, 2e-3f);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.Get(), go->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.point.y, 5.5f, 2e-3f);
}

// Inside a frame, rays follow transforms moved between them; authored values
// are compared by the first ray of each frame.
TEST_F(PhysicsTest, RaysInAFrameFollowMovesAndTheNextFramePicksUpAuthoredChanges) {
  GameObject* box = Make("Box", {0, 0, 0});
  auto* c = box->AddComponent<BoxCollider>();
  struct Caster : Behaviour {
    std::function<void()> job;
    void Update() override {
      if (job) job();
    }
  };
  auto* caster = Make("Caster", {0, 0, 0})->AddComponent<Caster>();
  auto top = [](float x) {
    RaycastHit hit;
    return Physics::Raycast({x, 5, 0}, {0, -1, 0}, hit) ? hit.point.y : -1.f;
  };
  std::vector<float> seen;
  caster->job = [&] {
    seen.push_back(top(0));
    box->transform()->position({10, 0, 0});
    seen.push_back(top(10));
    c->size = {1, 3, 1};
  };
  Step();
  caster->job = [&] { seen.push_back(top(10)); };
  Step();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NEAR(seen[0], 0.5f, 1e-4f);
  EXPECT_NEAR(seen[1], 0.5f, 1e-4f);
  EXPECT_NEAR(seen[2], 1.5f, 1e-4f);
}

// --- rigid bodies ----------------------------------------------------------------

TEST_F(PhysicsTest, ImpulseMovesABodyAlongItsDirection) {
  GameObject* go = Make("Piece", {0, 5, 0});
  go->AddComponent<SphereCollider>()->radius(0.2f);
  auto* rb = go->AddComponent<Rigidbody>();
  rb->mass = 2;
  rb->useGravity = false;
  const Vector3 impulse{2, 1, -2};
  rb->AddForce(impulse, ForceMode::Impulse);
  EXPECT_NEAR(glm::distance(rb->velocity(), impulse / 2.f), 0, 1e-4f);
  Step(5);
  Vector3 moved = go->transform()->position() - Vector3(0, 5, 0);
  EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(impulse)), 0.999f);
  EXPECT_NEAR(glm::length(moved), glm::length(impulse / 2.f) * 5 * Time::fixedDeltaTime, 0.01f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformUntilReleased) {
  Ground();
  GameObject* go = Make("Armour", {0, 2, 0});
  go->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
  auto* rb = go->AddComponent<Rigidbody>();
  rb->isKinematic(true);
  rb->AddForce({0, 100, 0}, ForceMode::Impulse);  // ignored while kinematic
  Step(10);
  EXPECT_FLOAT_EQ(go->transform()->position().y, 2);
  go->transform()->position({1, 3, 0});
  Step();
  EXPECT_FLOAT_EQ(go->transform()->position().y, 3);
  rb->isKinematic(false);
  rb->AddForce({2, 0, 0}, ForceMode::Impulse);
  Step(150);
  Vector3 p = go->transform()->position();
  EXPECT_NEAR(p.y, 0.2f - 0.001f, 0.03f);  // resting on the ground
  EXPECT_GT(p.x, 1.2f);
  EXPECT_TRUE(rb->IsSleeping());
}

TEST_F(PhysicsTest, BodyMovedByHandIsTeleported) {
  GameObject* go = Make("Ball", {0, 10, 0});
  go->AddComponent<SphereCollider>();
  auto* rb = go->AddComponent<Rigidbody>();
  Step(5);
  float vy = rb->velocity().y;
  EXPECT_LT(vy, -0.5f);
  go->transform()->position({7, 20, 0});
  Step();
  EXPECT_NEAR(go->transform()->position().x, 7, 1e-4f);
  EXPECT_GT(go->transform()->position().y, 19.9f);
  EXPECT_LT(rb->velocity().y, vy);  // still falling: velocity survives a teleport
}

// A humanoid of 11 bodies held kinematic, released as a ragdoll the way a dying
// zombie is: bodies non-kinematic, colliders switched on.
TEST_F(PhysicsTest, RagdollCollapsesAndRestsOnTheGroundWithinThreeSeconds) {
  Ground();
  struct Bone {
    const char* name;
    int parent;
    Vector3 local;  // position relative to the parent bone
    Vector3 size;   // box collider
  };
  const std::vector<Bone> bones = {
      {"Hips", -1, {0, 1.0f, 0}, {0.3f, 0.2f, 0.2f}},  {"Spine", 0, {0, 0.25f, 0}, {0.32f, 0.3f, 0.2f}},
      {"Head", 1, {0, 0.35f, 0}, {0.2f, 0.2f, 0.2f}},  {"ArmL", 1, {-0.25f, 0.1f, 0}, {0.25f, 0.1f, 0.1f}},
      {"ForearmL", 3, {-0.27f, 0, 0}, {0.25f, 0.08f, 0.08f}}, {"ArmR", 1, {0.25f, 0.1f, 0}, {0.25f, 0.1f, 0.1f}},
      {"ForearmR", 5, {0.27f, 0, 0}, {0.25f, 0.08f, 0.08f}},  {"LegL", 0, {-0.1f, -0.25f, 0}, {0.12f, 0.3f, 0.12f}},
      {"ShinL", 7, {0, -0.35f, 0}, {0.1f, 0.3f, 0.1f}},       {"LegR", 0, {0.1f, -0.25f, 0}, {0.12f, 0.3f, 0.12f}},
      {"ShinR", 9, {0, -0.35f, 0}, {0.1f, 0.3f, 0.1f}},
  };
  GameObject* zombie = Make("Zombie", {0, 0, 0});
  std::vector<GameObject*> objs;
  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> cols;
  for (auto& b : bones) {
    Transform* parent = b.parent < 0 ? zombie->transform() : objs[static_cast<size_t>(b.parent)]->transform();
    GameObject* go = engine.CreateGameObject(b.name, parent);
    go->transform()->localPosition(b.local);
    auto* c = go->AddComponent<BoxCollider>();
    c->size = b.size;
    c->enabled(false);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->isKinematic(true);
    rb->mass = 3;
    if (b.parent >= 0) {
      auto* j = go->AddComponent<CharacterJoint>();
      j->connectedBody = bodies[static_cast<size_t>(b.parent)];
      j->anchor = -b.local * 0.5f;
    }
    objs.push_back(go);
    bodies.push_back(rb);
    cols.push_back(c);
  }
  Step(5);
  EXPECT_FLOAT_EQ(objs[0]->transform()->position().y, 1.0f);  // kinematic: held by its transform
  for (size_t i = 0; i < bodies.size(); ++i) {
    bodies[i]->isKinematic(false);
    if (i == 2) bodies[i]->AddForce({3, 0, 1}, ForceMode::Impulse);
  }
  for (auto* c : cols) c->enabled(true);
  Step(150);  // 3 s
  for (size_t i = 0; i < objs.size(); ++i) {
    SCOPED_TRACE(bones[i].name);
    EXPECT_LT(glm::length(bodies[i]->velocity()), 0.05f);
    float y = objs[i]->transform()->position().y;
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 0.4f);  // lying, not standing
  }
  auto* head = objs[2]->GetComponent<CharacterJoint>();
  EXPECT_TRUE(head->IsActive());
  // Joints held: the head stayed near the spine.
  EXPECT_LT(glm::distance(objs[2]->transform()->position(), objs[1]->transform()->position()), 0.5f);
}

// --- content -------------------------------------------------------------------

TEST_F(PhysicsTest, CollidersAndBodiesAreAuthoredInTemplates) {
  RegisterPhysicsTypes();  // again: registration is idempotent
  auto& reg = TypeRegistry::Instance();
  Template t;
  t.name = "crate";
  t.root.name = "Crate";
  t.root.components.push_back({reg.Find("BoxCollider"), {{"size", {2, 1, 2}}, {"center", {0, 0.5, 0}}}, "/c/0"});
  t.root.components.push_back({reg.Find("SphereCollider"), {{"radius", 3}, {"isTrigger", true}}, "/c/1"});
  t.root.components.push_back({reg.Find("Rigidbody"), {{"isKinematic", true}, {"mass", 4}}, "/c/2"});
  GameObject* go = Instantiate(t, Vector3(5, 0, 0), Quaternion(1, 0, 0, 0));
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->GetComponent<SphereCollider>()->radius(), 3);
  EXPECT_TRUE(go->GetComponent<SphereCollider>()->isTrigger);
  EXPECT_TRUE(go->GetComponent<Rigidbody>()->isKinematic());
  EXPECT_EQ(go->GetComponent<Rigidbody>()->mass, 4);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({5, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
  GameObject* copy = Instantiate(*go);
  EXPECT_EQ(copy->GetComponent<BoxCollider>()->size, Vector3(2, 1, 2));
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>().ColliderCount(), 4u);
}

}  // namespace
}  // namespace mf
