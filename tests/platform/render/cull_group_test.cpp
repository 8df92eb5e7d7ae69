// Cull groups: renderers below a group are culled with its sphere, and never
// reported invisible while their own bounds are in view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/nav/Navigation.h"
#include "platform/render/Camera.h"
#include "platform/render/CullGroup.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"

using namespace mf;

namespace {

class CullGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRenderTypes();
    Screen::width = 540;
    Screen::height = 960;
    GameObject* cam = engine.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->position({0, 0, -10});
    cam->transform()->LookAt(Vector3{0, 0, 0});
    camera = cam->AddComponent<Camera>();
  }
  GameObject* Box(const std::string& name, GameObject* parent, const Vector3& local) {
    GameObject* go = engine.CreateGameObject(name, parent ? parent->transform() : nullptr);
    go->transform()->localPosition(local);
    go->AddComponent<MeshRenderer>()->SetMesh("box");
    return go;
  }
  // A rig: a root with a group of `radius`, and a chain of three unit boxes,
  // each 0.5 m from the last: posed any way, they reach less than 3 m out.
  GameObject* Rig(float radius, std::vector<GameObject*>& bones) {
    GameObject* root = engine.CreateGameObject("Rig");
    root->AddComponent<CullGroup>()->radius = radius;
    GameObject* parent = root;
    for (int i = 0; i < 3; ++i) {
      parent = Box("Bone" + std::to_string(i), parent, {0, 0.5f, 0});
      bones.push_back(parent);
    }
    return root;
  }
  // What each renderer should report: its own bounds against the camera's view.
  void ExpectVisibilityMatchesBounds(const char* when) {
    const Frustum f = Frustum::FromMatrix(camera->ViewProjection());
    for (Renderer* r : engine.GetSystem<RenderSystem>().Renderers())
      EXPECT_EQ(r->isVisible(), f.Intersects(r->bounds())) << when << ": " << r->transform()->Path();
  }
  void Frame() { engine.Step(0.02f); }
  Engine engine;
  Camera* camera = nullptr;
};

}  // namespace

// The rig sweeps across the edge of the view with its bones swinging; bones
// are taken out of the rig and put back, the group is disabled, destroyed and
// added again, and a box is re-parented into the rig. In every frame, through
// both walks (visibility only, and the draw list), each renderer reports
// exactly what its own bounds say.
TEST_F(CullGroupTest, RenderersReportTheirOwnBoundsThroughMovesReparentingAndGroupChanges) {
  std::vector<GameObject*> bones;
  GameObject* rig = Rig(3.1f, bones);
  GameObject* loose = Box("Loose", nullptr, {0, 0, 0});
  GameObject* far = Box("Far", nullptr, {100, 0, 0});  // out of view
  auto& rs = engine.GetSystem<RenderSystem>();
  DrawList list;
  Random::InitState(3);
  LogCapture log;
  for (int frame = 0; frame < 400; ++frame) {
    SCOPED_TRACE(frame);
    // Across the right edge of the view (about x = 6 at this depth) and back.
    const float x = 4 + 6 * std::sin(float(frame) * 0.05f);
    rig->transform()->position({x, std::sin(float(frame) * 0.11f) * 5, 0});
    for (GameObject* b : bones)
      b->transform()->localRotation(math::Euler({Random::Range(-90.f, 90.f), 0, Random::Range(-90.f, 90.f)}));
    if (!loose->transform()->parent()) loose->transform()->position({x - 1.5f, 0, 0});
    switch (frame % 100) {
      case 20:  // the tip leaves the rig, keeping its place; it is out of the sphere soon
        bones[2]->transform()->SetParent(nullptr, true);
        break;
      case 35:
        bones[2]->transform()->SetParent(bones[1]->transform(), false);
        bones[2]->transform()->localPosition({0, 0.5f, 0});
        break;
      case 40:
        rig->GetComponent<CullGroup>()->enabled(false);
        break;
      case 45:
        rig->GetComponent<CullGroup>()->enabled(true);
        break;
      case 50:  // a box comes into the rig, and it becomes the group's
        loose->transform()->SetParent(bones[0]->transform(), false);
        loose->transform()->localPosition({0, 0, 0});
        break;
      case 60:
        loose->transform()->SetParent(nullptr, true);
        break;
      case 70:
        if (auto* g = far->GetComponent<CullGroup>()) engine.Destroy(g);
        engine.Destroy(rig->GetComponent<CullGroup>());  // swept at the end of the frame
        break;
      case 75:  // takes the freed group's place, and none of its renderers
        far->AddComponent<CullGroup>();
        break;
      case 80:  // added to a live rig: its renderers, known already, join it
        rig->AddComponent<CullGroup>()->radius = 3.1f;
        break;
    }
    if (frame % 2) {
      Frame();
    } else {
      Frame();
      rs.BuildFrame(list);
    }
    ExpectVisibilityMatchesBounds(frame % 2 ? "step" : "draw list");
    if (HasFailure()) return;
  }
  EXPECT_FALSE(log.Contains("CullGroup")) << "the group held its rig throughout: " << log.Text();
}

// The group does skip its renderers: one placed outside the radius (a content
// error) is culled with the group while the sphere is out of view. The first
// time the group is seen, the renderer is found outside: the group turns off
// with a warning and from then on each renderer stands on its own.
TEST_F(CullGroupTest, ARendererOutsideTheRadiusTurnsTheGroupOffOnceSeen) {
  GameObject* rig = engine.CreateGameObject("Rig");
  rig->AddComponent<CullGroup>()->radius = 1;
  GameObject* stray = Box("Stray", rig, {-12, 0, 0});  // far outside 1 m
  rig->transform()->position({12, 0, 0});              // the sphere out of view, the stray at the centre
  LogCapture log;
  Frame();
  EXPECT_FALSE(stray->GetComponent<MeshRenderer>()->isVisible()) << "culled with the group";
  EXPECT_FALSE(log.Contains("CullGroup"));
  rig->transform()->position({3, 0, 0});  // the sphere in view: the stray is checked
  Frame();
  EXPECT_TRUE(log.Contains("CullGroup 'Rig': 'Rig/Stray' reaches")) << log.Text();
  EXPECT_TRUE(log.Contains("past the radius of 1 m; the group no longer culls")) << log.Text();
  rig->transform()->position({12, 0, 0});
  Frame();
  EXPECT_TRUE(stray->GetComponent<MeshRenderer>()->isVisible()) << "the group culls nothing any more";
  ExpectVisibilityMatchesBounds("after");
}

// A ragdoll bone whose parent was scaled to zero (a burst corpse) is placed in
// NaN: it is drawn nowhere, and the group goes on culling without a warning.
TEST_F(CullGroupTest, ABonePlacedUnderAZeroScaleLeavesTheGroupWhole) {
  std::vector<GameObject*> bones;
  GameObject* rig = Rig(3.1f, bones);
  bones[1]->transform()->localScale(Vector3(0));
  bones[2]->transform()->position({0, 1, 0});
  ASSERT_TRUE(std::isnan(bones[2]->GetComponent<MeshRenderer>()->bounds().center.x)) << "the fixture makes a NaN pose";
  LogCapture log;
  Frame();
  EXPECT_FALSE(log.Contains("CullGroup")) << log.Text();
  rig->transform()->position({30, 0, 0});
  Frame();
  for (GameObject* b : bones) EXPECT_FALSE(b->GetComponent<MeshRenderer>()->isVisible()) << "culled with the group";
}

// Two cameras: a renderer of a group out of the first camera's view but in the
// second's is visible; nested groups take the nearest one.
TEST_F(CullGroupTest, EveryCameraAndNestedGroupsCount) {
  GameObject* second = engine.CreateGameObject("Second");
  second->transform()->position({30, 0, -10});
  second->transform()->LookAt(Vector3{30, 0, 0});
  Camera* cam2 = second->AddComponent<Camera>();
  GameObject* outer = engine.CreateGameObject("Outer");
  outer->AddComponent<CullGroup>()->radius = 1;
  GameObject* inner = Box("Inner", outer, {30, 0, 0});  // far from the outer centre: its own group holds it
  inner->AddComponent<CullGroup>()->radius = 2;
  GameObject* child = Box("Child", inner, {0, 0.5f, 0});
  LogCapture log;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(inner->GetComponent<MeshRenderer>()->isVisible());
  EXPECT_TRUE(child->GetComponent<MeshRenderer>()->isVisible());
  EXPECT_FALSE(log.Contains("CullGroup")) << log.Text();
  cam2->enabled(false);
  Frame();
  EXPECT_FALSE(child->GetComponent<MeshRenderer>()->isVisible());
}
