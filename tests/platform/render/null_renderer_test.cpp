// The renderer without a GL context: what game logic relies on headless.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiTypes.h"
#include "tests/platform/render/bench_scene.h"

using namespace mf;

namespace {

class NullRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUiTypes();
    Screen::width = 540;
    Screen::height = 960;
  }
  Camera* MakeCamera(const Vector3& pos, const Vector3& lookAt) {
    GameObject* go = engine.CreateGameObject("Main Camera");
    go->tag = "MainCamera";
    go->transform()->position(pos);
    go->transform()->LookAt(lookAt);
    return go->AddComponent<Camera>();
  }
  ParticleSystem* MakeEmitter(GameObject* parent = nullptr) {
    GameObject* go = engine.CreateGameObject("Fx", parent ? parent->transform() : nullptr);
    auto* p = go->AddComponent<ParticleSystem>();
    p->playOnAwake = false;
    p->startLifetime = {0.5f, 0.5f};
    return p;
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-6f; t += 0.02f) engine.Step(0.02f);
  }
  Engine engine;
};

}  // namespace

// Camera maths and visibility work on the CPU: a point ahead projects to the
// middle of the screen, the aspect follows the screen, renderers out of view
// report isVisible false, and Camera.main prefers the tagged camera.
TEST_F(NullRendererTest, ProjectionAspectAndVisibility) {
  GameObject* other = engine.CreateGameObject("Other");
  other->AddComponent<Camera>();
  Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
  EXPECT_EQ(Camera::main(), cam);
  EXPECT_FLOAT_EQ(cam->aspect(), 540.f / 960.f);
  EXPECT_EQ(int(std::floor(cam->aspect() * 1000)), 562);  // 9 x 16

  Vector3 mid = cam->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(mid.x, 270, 1e-3);
  EXPECT_NEAR(mid.y, 480, 1e-3);
  EXPECT_NEAR(mid.z, 10, 1e-4);
  Vector3 right = cam->WorldToScreenPoint({1, 1, 0});
  EXPECT_GT(right.x, 270);
  EXPECT_GT(right.y, 480);
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0);  // behind
  Vector3 back = cam->ScreenToWorldPoint({right.x, right.y, right.z});
  EXPECT_NEAR(back.x, 1, 1e-3);
  EXPECT_NEAR(back.y, 1, 1e-3);
  Ray ray = cam->ScreenPointToRay(Vector2{270, 480});
  EXPECT_NEAR(ray.direction.z, 1, 1e-4);

  auto* seen = engine.CreateGameObject("Seen")->AddComponent<MeshRenderer>();
  auto* hidden = engine.CreateGameObject("Hidden")->AddComponent<MeshRenderer>();
  hidden->transform()->position({0, 0, -30});
  auto* aside = engine.CreateGameObject("Aside")->AddComponent<MeshRenderer>();
  aside->transform()->position({40, 0, 0});
  engine.Step(1.f / 60);
  EXPECT_TRUE(seen->isVisible());
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_FALSE(aside->isVisible());
  aside->transform()->position({2, 0, 0});
  engine.Step(1.f / 60);
  EXPECT_TRUE(aside->isVisible());
  seen->enabled(false);
  engine.Step(1.f / 60);
  EXPECT_FALSE(seen->isVisible());
}

// Emitters: bursts at their time, a rate, lifetimes, Play and Stop reaching
// child emitters, and a cycle that ends by itself when not looping.
TEST_F(NullRendererTest, ParticleBurstsRatesLifetimeAndChildren) {
  ParticleSystem* p = MakeEmitter();
  p->bursts = {{0, 10}, {0.3f, 5}};
  p->duration = 1;
  p->Play();
  engine.Step(0.02f);
  EXPECT_EQ(p->particleCount(), 10);
  Run(0.3f);
  EXPECT_EQ(p->particleCount(), 15);
  Run(0.3f);  // the first ten lived 0.5 s
  EXPECT_EQ(p->particleCount(), 5);
  Run(0.5f);
  EXPECT_EQ(p->particleCount(), 0);
  Run(0.2f);
  EXPECT_FALSE(p->isPlaying());  // the cycle ended and nothing is left

  ParticleSystem* rate = MakeEmitter();
  rate->emissionRate = 50;
  rate->loop = true;
  rate->startLifetime = {10, 10};
  rate->Play();
  Run(1.f);
  EXPECT_NEAR(rate->particleCount(), 50, 1);
  rate->maxParticles = 60;
  Run(1.f);
  EXPECT_EQ(rate->particleCount(), 60);

  // Play and Stop with children.
  ParticleSystem* parent = MakeEmitter();
  ParticleSystem* child = MakeEmitter(parent->gameObject());
  child->bursts = {{0, 3}};
  parent->bursts = {{0, 2}};
  parent->Play();
  engine.Step(0.02f);
  EXPECT_TRUE(child->isPlaying());
  EXPECT_EQ(child->particleCount(), 3);
  parent->Stop(true, true);
  EXPECT_FALSE(child->isPlaying());
  EXPECT_EQ(child->particleCount() + parent->particleCount(), 0);
  parent->Play(false);
  EXPECT_FALSE(child->isPlaying());
}

// Gravity pulls, speed pushes out, colour and size follow the lifetime, and a
// world-space emitter leaves its particles behind when it moves.
TEST_F(NullRendererTest, ParticleMotionColourAndSizeOverLife) {
  ParticleSystem* p = MakeEmitter();
  p->shape = ParticleShape::Point;
  p->startSpeed = {0, 0};
  p->gravityModifier = 1;
  p->startLifetime = {1, 1};
  p->startColor = {1, 0, 0, 1};
  p->startColor2 = {1, 0, 0, 1};
  p->endColor = {1, 1, 1, 0};
  p->startSize = {1, 1};
  p->sizeOverLifetime = {1, 0};
  p->simulationSpace = SimulationSpace::World;
  p->Emit(1);
  Run(0.5f);
  const Particle& q = p->particles()[0];
  EXPECT_NEAR(q.velocity.y, -9.81f * 0.5f, 1e-3);
  EXPECT_LT(q.position.y, -1.f);
  EXPECT_NEAR(p->ColorOf(q).a, 0.5f, 1e-3);
  EXPECT_NEAR(p->SizeOf(q), 0.5f, 1e-3);
  float y = p->WorldPosition(q).y;
  p->transform()->position({5, 0, 0});
  EXPECT_FLOAT_EQ(p->WorldPosition(p->particles()[0]).y, y);
  EXPECT_FLOAT_EQ(p->WorldPosition(p->particles()[0]).x, 0);
}

// The budget scene (2 000 static objects, 60 characters with their own
// material copies, shadows and a HUD) draws in at most 60 calls.
TEST_F(NullRendererTest, BudgetSceneDrawsInAtMostSixtyCalls) {
  bench::BuildBenchScene(engine);
  auto& rs = engine.GetSystem<RenderSystem>();
  DrawList list;
  rs.BuildFrame(list);
  EXPECT_LE(list.DrawCalls(), 60);
  EXPECT_GT(rs.Stats().visibleRenderers, 300);
  // Looking at everything from far above changes nothing in the count's bound.
  Camera::main()->transform()->position({0, 200, -5});
  Camera::main()->transform()->LookAt(Vector3{0, 0, 0});
  rs.BuildFrame(list);
  EXPECT_EQ(rs.Stats().visibleRenderers, 2000 + 360);
  EXPECT_LE(list.DrawCalls(), 60);
  RecordProperty("drawCalls", list.DrawCalls());
}

// A headless frame draws nothing, so it builds no draw lists; isVisible and the
// visibility counts are kept up to date all the same.
TEST_F(NullRendererTest, HeadlessFramesMarkVisibilityWithoutBuildingDrawLists) {
  bench::BuildBenchScene(engine);
  auto& rs = engine.GetSystem<RenderSystem>();
  engine.Step(1.f / 60);
  EXPECT_EQ(rs.LastFrame().DrawCalls(), 0);
  EXPECT_TRUE(rs.LastFrame().passes.empty());
  const int visible = rs.Stats().visibleRenderers;
  EXPECT_GT(visible, 300);
  int marked = 0;
  for (Renderer* r : rs.Renderers()) marked += r->isVisible();
  EXPECT_EQ(marked, visible);  // one camera: every visible renderer is counted once
  DrawList list;
  rs.BuildFrame(list);
  EXPECT_EQ(rs.Stats().visibleRenderers, visible);
  EXPECT_GT(list.DrawCalls(), 0);
}

// The bounds kept per renderer follow moves anywhere up its chain: a rig whose
// root is moved, whose bones are turned and whose parts change parent is culled
// each frame exactly as its world boxes say.
TEST_F(NullRendererTest, CullingFollowsMovesOfAncestors) {
  MakeCamera({0, 0, -10}, {0, 0, 0});
  Transform* root = engine.CreateGameObject("Rig")->transform();
  Transform* hips = engine.CreateGameObject("Hips", root)->transform();
  Transform* arm = engine.CreateGameObject("Arm", hips)->transform();
  arm->localPosition({0, 0, 6});
  GameObject* hand = engine.CreateGameObject("Hand", arm);
  hand->transform()->localPosition({0, 0, 0.5f});
  GameObject* head = engine.CreateGameObject("Head", hips);
  std::vector<MeshRenderer*> parts = {hand->AddComponent<MeshRenderer>(), head->AddComponent<MeshRenderer>()};
  Frustum frustum;
  auto check = [&](const char* what) {
    engine.Step(0.02f);
    const Camera* cam = Camera::main();
    frustum = Frustum::FromMatrix(cam->projectionMatrix() * cam->worldToCameraMatrix());
    for (MeshRenderer* r : parts)
      EXPECT_EQ(r->isVisible(), frustum.Intersects(r->bounds())) << what << ": " << r->gameObject()->name;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"at rest", [] {}},
      {"root far right", [&] { root->position({40, 0, 0}); }},
      {"root back", [&] { root->position({0, 0, 0}); }},
      {"hips turned: the arm swings off to the side", [&] { hips->localRotation(math::Euler({0, 90, 0})); }},
      {"arm moved within the turned hips: the hand is back", [&] { arm->localPosition({-6, 0, 0}); }},
      {"root and a bone in one frame", [&] {
         root->SetPositionAndRotation({0, 30, 0}, math::Euler({0, 45, 0}));
         hips->localPosition({0, -30, 0});
       }},
      {"hand moved under the head", [&] { hand->transform()->SetParent(head->transform(), false); }},
      {"head scaled away", [&] { head->transform()->localScale(Vector3(0.001f)); }},
      {"hips far behind the camera", [&] { hips->localPosition({0, 0, -60}); }},
  };
  int flips = 0;
  bool handWas = true;
  for (const Case& c : cases) {
    c.act();
    check(c.what);
    flips += parts[0]->isVisible() != handWas;
    handWas = parts[0]->isVisible();
  }
  EXPECT_GE(flips, 3);  // the cases do move the hand in and out of view
}

// Outline hulls: one per visible mesh renderer under each enabled Outline,
// kept right while outlines come and go and parts change owner. Each outline
// has its own colour; its hulls must sit on its own character's parts.
TEST_F(NullRendererTest, OutlinesFollowTheirObjectsMeshRenderers) {
  Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
  auto& rs = engine.GetSystem<RenderSystem>();
  auto character = [&](const char* name, float x, int meshes) {
    GameObject* go = engine.CreateGameObject(name);
    go->transform()->position({x, 0, 0});
    for (int i = 0; i < meshes; ++i) {
      GameObject* part = engine.CreateGameObject("part", go->transform());
      part->transform()->localPosition({0, 0.5f * float(i), 0});
      part->AddComponent<MeshRenderer>();
    }
    return go;
  };
  auto outline = [](GameObject* go, float id) {
    auto* o = go->AddComponent<Outline>();
    o->color({id, 0, 0, 1});
    return o;
  };
  GameObject* ga = character("A", -2, 3);
  GameObject* gb = character("B", 2, 2);
  GameObject* gc = character("C", 0, 4);
  Outline* a = outline(ga, 0.25f);
  Outline* b = outline(gb, 0.5f);
  std::vector<Outline*> all{a, b};
  // The number of hulls; each hull's colour names the outline whose object holds its part.
  auto hulls = [&] {
    CameraPass pass;
    rs.BuildPass(*cam, pass, true);
    int n = 0;
    for (const MeshBatch& batch : pass.outlines)
      for (uint32_t k = 0; k < batch.instanceCount; ++k) {
        const InstanceData& d = pass.instances[batch.firstInstance + k];
        const Vector3 at(d.model[3]);
        bool under = false;
        for (Outline* o : all)
          if (o->color().r == d.color.x)
            for (Transform* t : o->transform()->children()) under |= glm::distance(t->position(), at) < 1e-4f;
        EXPECT_TRUE(under) << "a hull of colour " << d.color.x << " at " << at.x << "," << at.y;
        ++n;
      }
    return n;
  };
  EXPECT_EQ(hulls(), 5);
  a->enabled(false);
  EXPECT_EQ(hulls(), 2);
  all.push_back(outline(gc, 0.75f));  // collected while A is off, the hierarchy unchanged
  EXPECT_EQ(hulls(), 6);
  a->enabled(true);
  EXPECT_EQ(hulls(), 9);
  gb->transform()->GetChild(0)->SetParent(ga->transform());
  EXPECT_EQ(hulls(), 9);
  ga->transform()->GetChild(0)->GetComponent<MeshRenderer>()->enabled(false);
  EXPECT_EQ(hulls(), 8);
  gc->transform()->position({0, 0, -50});  // behind the camera: nothing to outline
  EXPECT_EQ(hulls(), 4);
  engine.Destroy(gb);
  engine.Step(0.02f);
  std::erase(all, b);  // destroyed with its object
  EXPECT_EQ(hulls(), 3);
  // A flat part (an eye quad) has no hull to draw.
  GameObject* eye = engine.CreateGameObject("eye", ga->transform());
  eye->AddComponent<MeshRenderer>()->SetMesh("quad");
  EXPECT_EQ(hulls(), 3);
}
