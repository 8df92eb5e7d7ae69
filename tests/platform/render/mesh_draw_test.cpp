#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdio>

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

// _Fillpercentage 0.25 on a ring seen from above draws the quarter from +z
// clockwise to +x and nothing of the rest.
TEST_F(MeshDrawTest, RingFillPercentageDrawsAQuarter) {
  Camera* cam = MakeCamera({0, 3, 0}, {0, 0, 0});
  cam->transform()->LookAt(Vector3{0, 0, 0}, Vector3{0, 0, 1});
  GameObject* go = engine->CreateGameObject("Ring");
  go->transform()->localScale(Vector3(2));
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetMesh("ring");
  r->sharedMaterial(Flat({0, 1, 0}));
  r->material()->SetFloat("_Fillpercentage", 0.25f);
  Pixels px = Frame();
  auto onRing = [&](float degrees) {
    float a = degrees * math::kDeg2Rad;
    Vector3 s = cam->WorldToScreenPoint(Vector3{std::sin(a), 0, std::cos(a)} * 0.9f);  // mid-ring, scale 2
    return Near(px.At(int(s.x), int(s.y)), {0, 1, 0});
  };
  for (float a : {8.f, 45.f, 82.f}) EXPECT_TRUE(onRing(a)) << a;
  for (float a : {98.f, 135.f, 180.f, 270.f, 352.f}) EXPECT_FALSE(onRing(a)) << a;
  r->material()->SetFloat("_Fillpercentage", 1);
  px = Frame();
  for (float a : {98.f, 180.f, 352.f}) EXPECT_TRUE(onRing(a)) << a;
  r->material()->SetFloat("_Fillpercentage", 0);
  px = Frame();
  EXPECT_FALSE(onRing(45));
}

// Batches with no texture and no radial fill draw with a lighter build of the
// shaders, the others with the full one: in one frame that switches between
// them, a lit box shades as it does alone, and a part-filled ring still fills.
TEST_F(MeshDrawTest, ALitBoxShadesTheSameBesideAPartFilledRing) {
  Camera* cam = MakeCamera({0, 6, -8}, {0, 0, 0});
  GameObject* go = engine->CreateGameObject("Lit");
  go->transform()->position({-2, 0, 0});
  auto* lit = go->AddComponent<MeshRenderer>();
  lit->SetMesh("box");
  lit->material()->color({0.8f, 0.6f, 0.2f});
  const Vector3 top = cam->WorldToScreenPoint(Vector3{-2, 0.5f, 0});
  const Color alone = Frame().At(int(top.x), int(top.y));
  // Drawn and lit: the light neither blacks it out nor leaves it as painted.
  EXPECT_GT(alone.r, alone.b + 0.2f);
  EXPECT_FALSE(Near(alone, {0.8f, 0.6f, 0.2f}, 0.01f));

  GameObject* ringGo = engine->CreateGameObject("Ring");
  ringGo->transform()->position({2, 0, 0});
  ringGo->transform()->localScale(Vector3(2));
  auto* ring = ringGo->AddComponent<MeshRenderer>();
  ring->SetMesh("ring");
  ring->sharedMaterial(Flat({0, 1, 0}));
  ring->material()->SetFloat("_Fillpercentage", 0.5f);
  Pixels px = Frame();
  EXPECT_TRUE(Near(px.At(int(top.x), int(top.y)), alone, 0.01f));
  // The half from +z clockwise to -z through +x is drawn; the other is not.
  auto onRing = [&](float degrees) {
    const float a = degrees * math::kDeg2Rad;
    const Vector3 s = cam->WorldToScreenPoint(Vector3{2, 0, 0} + Vector3{std::sin(a), 0, std::cos(a)} * 0.9f);
    return Near(px.At(int(s.x), int(s.y)), {0, 1, 0});
  };
  EXPECT_TRUE(onRing(90));
  EXPECT_FALSE(onRing(270));
}

// The plain build takes a face's normal from the screen derivatives of its
// position, on a mesh whose faces share their corners; the full build from
// the mesh's own normals. A lit shape shades alike either way, turned and
// stretched, pixel for pixel.
TEST_F(MeshDrawTest, PlainAndFullBuildsShadeLitShapesAlike) {
  MakeCamera({0, 4, -6}, {0, 0, 0});
  auto white = std::make_shared<Texture>("all white", 2, 2);  // not the library's: the full build draws it
  struct Case {
    const char* mesh;
    Vector3 euler, scale;
  };
  const Case cases[] = {
      {"box", {0, 0, 0}, {1, 1, 1}},          {"box", {20, 35, 0}, {1, 1, 1}},
      {"box", {-30, 70, 15}, {2.5f, 0.6f, 1}}, {"sphere", {10, 20, 0}, {1.5f, 1, 1.5f}},
      {"cone", {0, 0, 160}, {1, 1, 1}},        {"capsule", {60, 0, 30}, {0.8f, 0.8f, 0.8f}},
      {"prism", {0, 45, 0}, {1.5f, 1, 0.7f}},
  };
  for (const Case& c : cases) {
    GameObject* go = engine->CreateGameObject("Shape");
    go->transform()->eulerAngles(c.euler);
    go->transform()->localScale(c.scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMesh(c.mesh);
    r->material()->color({0.8f, 0.6f, 0.2f});
    const Pixels plain = Frame();
    r->material()->SetTexture("_MainTex", white);
    const Pixels full = Frame();
    int drawn = 0, differ = 0;
    for (int y = 0; y < plain.height; ++y)
      for (int x = 0; x < plain.width; ++x) {
        const Color a = plain.At(x, y), b = full.At(x, y);
        drawn += a.r > 0.01f || b.r > 0.01f;
        differ += !Near(a, b, 2.5f / 255);
      }
    EXPECT_GT(drawn, 2000) << c.mesh;
    EXPECT_EQ(differ, 0) << c.mesh << " turned " << c.euler.x << "," << c.euler.y << "," << c.euler.z;
    engine->DestroyImmediate(go);
  }
}

// A renderer's own copy changes only that renderer; the shared material
// changes every renderer that still uses it. A texture offset scrolls.
TEST_F(MeshDrawTest, SharedMaterialsCopiesAndTextureOffset) {
  Camera* cam = MakeCamera({0, 0, -6}, {0, 0, 0});
  auto shared = Flat({1, 1, 1});
  MeshRenderer* a = AddBox(*engine, {-1.5f, 0, 0}, {1, 1, 1});
  MeshRenderer* b = AddBox(*engine, {1.5f, 0, 0}, {1, 1, 1});
  a->sharedMaterial(shared);
  b->sharedMaterial(shared);
  auto at = [&](MeshRenderer* r, const Pixels& px) {
    Vector3 s = cam->WorldToScreenPoint(r->transform()->position() + Vector3{0, 0, -0.5f});
    return px.At(int(s.x), int(s.y));
  };
  a->material()->color({1, 0, 0});
  Pixels px = Frame();
  EXPECT_TRUE(Near(at(a, px), {1, 0, 0}));
  EXPECT_TRUE(Near(at(b, px), {1, 1, 1}));
  EXPECT_NE(a->material(), b->sharedMaterial());
  EXPECT_EQ(a->material(), a->material());  // made once

  shared->SetColor("_Color", {0, 0, 1});
  px = Frame();
  EXPECT_TRUE(Near(at(a, px), {1, 0, 0}));
  EXPECT_TRUE(Near(at(b, px), {0, 0, 1}));

  // Stripes 8 texels of 64 high: scrolling by one stripe swaps light and dark
  // at the middle of the face (sampled mid-stripe).
  auto striped = b->material();
  striped->color({1, 1, 1});
  striped->SetTexture("_MainTex", TextureLibrary::Find("stripes"));
  striped->SetTextureOffset("_MainTex", {0, 4.f / 64});
  px = Frame();
  float before = at(b, px).r;
  striped->SetTextureOffset("_MainTex", {0, 12.f / 64});
  px = Frame();
  EXPECT_NEAR(std::abs(at(b, px).r - before), 0.3f, 0.06f);
  EXPECT_EQ(striped->GetTextureOffset("_MainTex"), (Vector2{0, 12.f / 64}));
  striped->SetTextureOffset("_MainTex", {0, 4.f / 64 + 3});  // whole turns repeat
  px = Frame();
  EXPECT_NEAR(at(b, px).r, before, 0.02f);
  striped->SetTexture("_MainTex", nullptr);
  px = Frame();
  EXPECT_TRUE(Near(at(b, px), {1, 1, 1}));
}

// The outline shows around a renderer only while its Outline is enabled.
TEST_F(MeshDrawTest, OutlineSwitchesPerRenderer) {
  Camera* cam = MakeCamera({0, 0, -6}, {0, 0, 0}, {0, 0, 0});
  MeshRenderer* box = AddBox(*engine, {0, 0, 0}, {1, 1, 1});
  auto* outline = box->gameObject()->AddComponent<Outline>();
  outline->color({1, 0, 1});
  outline->width(0.15f);
  Vector3 edge = cam->WorldToScreenPoint({0.58f, 0, -0.5f});
  Pixels px = Frame();
  EXPECT_TRUE(Near(px.At(int(edge.x), int(edge.y)), {1, 0, 1}));
  outline->enabled(false);
  px = Frame();
  EXPECT_TRUE(Near(px.At(int(edge.x), int(edge.y)), {0, 0, 0}));
}

// --screenshot writes what the screen shows as a PNG of the screen's size.
TEST_F(MeshDrawTest, ScreenshotWritesThePng) {
  MakeCamera({0, 2, -6}, {0, 0, 0}, {0, 0.5f, 0});
  AddBox(*engine, {0, 0, 0}, {1, 0, 0});
  engine->Step(1.f / 60);
  const std::string path = std::string(MF_BUILD_DIR) + "/test-artefacts/render/shot.png";
  std::remove(path.c_str());
  ASSERT_TRUE(gfx->Screenshot(path));
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  // Top-left pixel is the background; the centre is the red box.
  EXPECT_NEAR(data[1], 128, 2);
  const unsigned char* mid = data + (size_t(h / 2) * w + w / 2) * 4;
  EXPECT_GT(mid[0], 200);
  EXPECT_LT(mid[1], 40);
  stbi_image_free(data);
}

// Sprites, lines and 3D text land where the camera projects them.
TEST_F(MeshDrawTest, SpriteLineAndTextDrawWhereProjected) {
  Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
  GameObject* s = engine->CreateGameObject("Sprite");
  s->transform()->position({-2, 1.5f, 0});
  auto* sprite = s->AddComponent<SpriteRenderer>();
  sprite->sprite(SpriteLibrary::Find("white"));
  sprite->color({0, 1, 0});
  auto* line = engine->CreateGameObject("Line")->AddComponent<LineRenderer>();
  line->SetPositions({{-3, -2, 0}, {0, -2, 0}, {3, -2, 0}});
  line->startWidth(0.3f);
  line->endWidth(0.3f);
  line->startColor({1, 0, 0});
  line->endColor({1, 0, 0});
  GameObject* t = engine->CreateGameObject("Text");
  t->transform()->position({2, 1.5f, 0});
  auto* text = t->AddComponent<TextMesh>();
  text->text("H");
  text->fontSize(1.5f);

  Pixels px = Frame();
  auto at = [&](const Vector3& w) {
    Vector3 p = cam->WorldToScreenPoint(w);
    return px.At(int(p.x), int(p.y));
  };
  EXPECT_TRUE(Near(at({-2, 1.5f, 0}), {0, 1, 0}));
  EXPECT_FALSE(Near(at({-2, 2.3f, 0}), {0, 1, 0}));
  EXPECT_TRUE(Near(at({1.5f, -2, 0}), {1, 0, 0}));
  EXPECT_TRUE(Near(at({-2.5f, -2, 0}), {1, 0, 0}));
  EXPECT_FALSE(Near(at({1.5f, -1.6f, 0}), {1, 0, 0}));
  // "H": white ink around its anchor (centred), none far from it.
  Vector3 c = cam->WorldToScreenPoint({2, 1.5f, 0});
  auto white = [](const Color& p) { return p.r > 0.8f && p.g > 0.8f && p.b > 0.8f; };
  EXPECT_GT(px.Count(white, int(c.x) - 30, int(c.y) - 30, int(c.x) + 30, int(c.y) + 30), 100);
  EXPECT_EQ(px.Count(white, 0, 0, int(c.x) - 40, px.height), 0);
  EXPECT_TRUE(sprite->isVisible() && line->isVisible() && text->isVisible());
}
