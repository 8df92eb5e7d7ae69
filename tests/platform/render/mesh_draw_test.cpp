#include <gtest/gtest.h>

#include "platform/render/Material.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "tests/platform/render/gl_fixture.h"

using namespace mf;
using namespace mf::test;

namespace {

std::shared_ptr<Material> Flat(const Color& c) {
  auto m = std::make_shared<Material>("flat");
  m->shader = ShaderKind::Unlit;
  m->color(c);
  return m;
}

MeshRenderer* AddBox(Engine& e, const Vector3& pos, const Color& c, float size = 1) {
  GameObject* go = e.CreateGameObject("Box");
  go->transform()->position(pos);
  go->transform()->localScale(Vector3(size));
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetMesh("box");
  r->sharedMaterial(Flat(c));
  return r;
}

}  // namespace

using MeshDrawTest = GlTest;

// A box shows up exactly where the camera's projection puts it, for boxes all
// over the view (left/right, near/far, above/below the horizon).
TEST_F(MeshDrawTest, BoxIsDrawnWhereWorldToScreenPointSaysItIs) {
  Camera* cam = MakeCamera({0, 6, -12}, {0, 0, 0});
  const Color red{1, 0, 0};
  const Vector3 places[] = {{0, 0, 0}, {-4, 0, 2}, {3.5f, 1, -3}, {1, -2, 6}, {-2, 3, 10}};
  for (const Vector3& at : places) {
    MeshRenderer* box = AddBox(*engine, at, red, 0.6f);
    Pixels px = Frame();
    Vector3 s = cam->WorldToScreenPoint(at);
    ASSERT_GT(s.z, 0);
    EXPECT_TRUE(Near(px.At(int(s.x), int(s.y)), red)) << "box at " << at.x << "," << at.y << "," << at.z;
    // The red blob is centred on the projected point (within a few pixels).
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x)
        if (Near(px.At(x, y), red)) sx += x, sy += y, ++n;
    ASSERT_GT(n, 0);
    EXPECT_NEAR(sx / n, s.x, 4.0);
    EXPECT_NEAR(sy / n, s.y, 4.0);
    EXPECT_TRUE(box->isVisible());
    engine->DestroyImmediate(box->gameObject());
  }
}
