#include <gtest/gtest.h>

#include <deque>

#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "player/ParticleManager.h"

using namespace mf;

namespace {

constexpr float kEps = 1e-3f;

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, kEps) << what;
  EXPECT_NEAR(a.y, b.y, kEps) << what;
  EXPECT_NEAR(a.z, b.z, kEps) << what;
}

// Remembers the scale its object had when it was destroyed.
class Probe : public Behaviour {
 public:
  static inline bool destroyed = false;
  static inline Vector3 lastScale{0};
  void OnDestroy() override {
    destroyed = true;
    lastScale = transform()->localScale();
  }
};

class ParticleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterParticleManagerTypes();
    TypeRegistry::Instance().Component<Probe>("Probe");
    engine = std::make_unique<Engine>(EngineConfig{.seed = 7});
    pm = engine->CreateGameObject("Effects")->AddComponent<ParticleManager>();
  }
  void TearDown() override { engine.reset(); }

  TemplateRef Make(const std::string& name, std::vector<ComponentDesc> components, Vector3 position = Vector3(0)) {
    Template& t = templates.emplace_back();
    t.name = t.root.name = name;
    t.file = name + ".json";
    t.root.position = position;
    t.root.components = std::move(components);
    TemplateRef r;
    r.name = name;
    r.ptr = &t;
    return r;
  }
  static ComponentDesc Desc(const char* type, nlohmann::json fields = nlohmann::json::object()) {
    ComponentDesc d;
    d.type = TypeRegistry::Instance().Find(type);
    d.fields = std::move(fields);
    return d;
  }
  // The floating-text template and a started manager with its pool.
  void StartWithTextPool() {
    pm->textParticlePrefab = Make("text", {Desc("TextMesh"), Desc("TextParticle", {{"txt", "@"}})});
    engine->Step(0.02f);
  }
  TextMesh* Label(size_t i) { return pm->textPool.at(i)->GetComponent<TextMesh>(); }
  // Runs frames of at most 0.05 s (a frame is clamped to a third of a second).
  void Run(float seconds) {
    for (; seconds > 1e-6f; seconds -= 0.05f) engine->Step(std::min(seconds, 0.05f));
  }

  LogCapture quiet;  // managers without a text template say so
  std::unique_ptr<Engine> engine;
  ParticleManager* pm = nullptr;
  std::deque<Template> templates;
};

TEST_F(ParticleManagerTest, PoolOfFifteenTextsTakenInTurn) {
  StartWithTextPool();
  ASSERT_EQ(pm->textPool.size(), 15u);
  for (auto& t : pm->textPool) {
    EXPECT_FALSE(t->activeSelf());
    EXPECT_EQ(t->transform()->parent(), pm->transform());
    ExpectNear(t->transform()->position(), Vector3(1000), "parked far away");
  }
  for (int i = 1; i <= 16; ++i) pm->ShowMoneyTextParticle("+" + std::to_string(i), {float(i), 0, 0});
  EXPECT_EQ(Label(0)->text(), "+16") << "the sixteenth takes over the first";
  ExpectNear(pm->textPool[0]->transform()->position(), {16, 0, 0}, "moved to the sixteenth's place");
  EXPECT_EQ(Label(1)->text(), "+2");
  EXPECT_EQ(Label(14)->text(), "+15");
  EXPECT_EQ(pm->textListIterator(), 1);
  for (auto& t : pm->textPool) EXPECT_TRUE(t->activeSelf());
}

TEST_F(ParticleManagerTest, TextColoursAndTheWhiteFullTankText) {
  StartWithTextPool();
  pm->moneyColorTxt = {1, 0.8f, 0, 1};
  pm->fuelColorTxt = {0, 0.5f, 1, 1};
  pm->ShowMoneyTextParticle("+10", {});
  pm->ShowFuelTextParticle("+5", {}, false);
  pm->ShowFuelTextParticle("Full", {}, true);
  EXPECT_EQ(Label(0)->color(), pm->moneyColorTxt);
  EXPECT_EQ(Label(1)->color(), pm->fuelColorTxt);
  EXPECT_EQ(Label(2)->color(), Color::White());
  EXPECT_EQ(Label(2)->text(), "Full");
}

TEST_F(ParticleManagerTest, FloatingTextRisesFadesAndHidesItself) {
  StartWithTextPool();
  auto* text = pm->textPool[0]->GetComponent<TextParticle>();
  pm->ShowMoneyTextParticle("+1", {2, 1, 0});
  Run(text->life / 2);
  EXPECT_TRUE(text->gameObject()->activeSelf());
  EXPECT_GT(text->transform()->position().y, 1.f);
  EXPECT_LT(Label(0)->color().a, 1.f);

  // Shown again while still rising: it starts over from its new place.
  pm->textPool.resize(1);
  pm->ShowMoneyTextParticle("+2", {5, 0, 0});
  EXPECT_EQ(Label(0)->color().a, 1.f);
  Run(text->life / 2);
  EXPECT_TRUE(text->gameObject()->activeSelf()) << "the first animation's end must not hide the second";
  Run(text->life / 2 + 0.05f);
  EXPECT_FALSE(text->gameObject()->activeSelf());
  ExpectNear(text->transform()->position(), {5, text->rise, 0}, "risen from its new place");
  EXPECT_NEAR(Label(0)->color().a, 0.f, kEps);
}

TEST_F(ParticleManagerTest, FuelBlobArcsHalfAUnitUpAndArrivesAtHalfSize) {
  pm->fuelObj = Make("fuel", {Desc("Probe")});
  Probe::destroyed = false;
  pm->SendFuelBetween({0, 0, 0}, {4, 0, 2});
  ASSERT_EQ(engine->RootObjects().size(), 2u);
  GameObject* blob = engine->RootObjects().back();
  Ref<GameObject> ref(blob);

  for (int i = 0; i < 3; ++i) engine->Step(0.05f);  // 0.15 s: mid-flight
  ExpectNear(blob->transform()->position(), {2, 0.5f, 1}, "peak 0.5 above the middle of the line");
  ExpectNear(blob->transform()->localScale(), Vector3(0.75f), "half way to half size");

  for (int i = 0; i < 3; ++i) engine->Step(0.05f);  // 0.3 s
  EXPECT_FALSE(ref) << "destroyed on arrival";
  ASSERT_TRUE(Probe::destroyed);
  ExpectNear(Probe::lastScale, Vector3(0.5f), "half its size on arrival");
}

TEST_F(ParticleManagerTest, ShootBulletUsesOnlyIdleBulletsAndTheyComeBack) {
  std::vector<Transform*> tracers;
  for (int i = 0; i < 3; ++i) {
    GameObject* b = engine->CreateGameObject("Bullet" + std::to_string(i));
    b->SetActive(false);
    auto* script = b->AddComponent<BulletScript>();
    tracers.push_back(engine->CreateGameObject("Tracer", b->transform())->transform());
    script->bullet = tracers.back();
    pm->bullets.emplace_back(b);
  }
  pm->bullets[1]->SetActive(true);  // already flying
  engine->Step(0.01f);
  pm->bullets.insert(pm->bullets.begin(), Ref<GameObject>());  // a destroyed entry is skipped

  const Vector3 from{1, 1, 1}, to{1, 1, 11};
  pm->ShootBullet(from, to, 5);
  EXPECT_TRUE(pm->bullets[1]->activeSelf());
  EXPECT_TRUE(pm->bullets[3]->activeSelf());
  for (int i : {1, 3}) {
    Transform* t = pm->bullets[i]->transform();
    ExpectNear(t->position(), from, "starts at the muzzle");
    float angle = glm::degrees(std::acos(std::clamp(glm::dot(t->forward(), Vector3(0, 0, 1)), -1.f, 1.f)));
    EXPECT_LE(angle, 15.f * std::sqrt(2.f) + 0.1f) << "within the spread";
  }

  // The pool is exhausted: nothing more is launched.
  pm->bullets[1]->transform()->position({9, 9, 9});
  pm->ShootBullet({0, 0, 0}, {0, 0, 5}, 2);
  ExpectNear(pm->bullets[1]->transform()->position(), {9, 9, 9}, "a flying bullet is not taken over");

  engine->Step(0.05f);
  EXPECT_NEAR(tracers[2]->localPosition().z, 2.5f, kEps) << "50 units per second";
  engine->Step(0.06f);  // past 0.1 s after launch
  EXPECT_FALSE(pm->bullets[3]->activeSelf());
  ExpectNear(tracers[2]->localPosition(), Vector3(0), "tracer reset for the next shot");

  pm->ShootBullet(from, to, 0);
  EXPECT_FALSE(pm->bullets[3]->activeSelf()) << "count 0 launches none";
}

TEST_F(ParticleManagerTest, HappyParticleSitsAtTheMainCamera) {
  GameObject* cam = engine->CreateGameObject("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  cam->transform()->position({0, 10, -8});
  cam->transform()->eulerAngles({50, 0, 0});
  pm->happyObj = Make("happy", {}, {3, 3, 3});
  pm->ShowHappyParticle();
  ASSERT_EQ(cam->transform()->childCount(), 1);
  Transform* happy = cam->transform()->GetChild(0);
  ExpectNear(happy->localPosition(), Vector3(0), "at the camera, not at the template's place");
  ExpectNear(happy->position(), {0, 10, -8}, "world");
}

TEST_F(ParticleManagerTest, BurstsMoveAndReplayWithTheirChildren) {
  auto makeEffect = [&](const char* name) {
    GameObject* go = engine->CreateGameObject(name);
    auto* ps = go->AddComponent<ParticleSystem>();
    auto* child = engine->CreateGameObject("Sparks", go->transform())->AddComponent<ParticleSystem>();
    ps->Stop(true, true);
    return std::pair{ps, child};
  };
  auto [health, healthChild] = makeEffect("Health");
  auto [fire, fireChild] = makeEffect("FireRate");
  pm->healthParticle = health;
  pm->fireRateParticle = fire;

  pm->PlayHealthParticle({1, 0, 2});
  ExpectNear(health->transform()->position(), {1, 0, 2}, "health burst placed");
  EXPECT_TRUE(health->isPlaying());
  EXPECT_TRUE(healthChild->isPlaying());
  EXPECT_FALSE(fire->isPlaying());

  pm->PlayFireRateParticle({3, 0, 0});
  engine->Step(0.5f);
  pm->PlayFireRateParticle({-3, 0, 0});
  ExpectNear(fire->transform()->position(), {-3, 0, 0}, "moved to the new place");
  EXPECT_FLOAT_EQ(fire->time(), 0.f) << "restarted";
  EXPECT_TRUE(fireChild->isPlaying());
}

}  // namespace
