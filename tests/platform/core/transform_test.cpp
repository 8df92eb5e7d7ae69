#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace mf;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, EulerRoundTripsIntoZeroTo360) {
  const Vector3 cases[] = {{0, 0, 0},     {10, 20, 30},  {-10, -20, -30}, {89, 45, 0},
                           {0, 270, 0},   {30, 359, 1},  {45, 180, 90},   {300, 10, 200}};
  for (const Vector3& e : cases) {
    Vector3 back = math::ToEuler(math::Euler(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
    // Same rotation either way (Euler triples are not unique).
    EXPECT_LT(math::Angle(math::Euler(back), math::Euler(e)), 0.05f) << e.x << "," << e.y << "," << e.z;
    // Angles within (-90, 90) for x come back as the same triple, wrapped.
    if (std::abs(e.x) < 89.5f || (e.x > 270.5f))
      ExpectNear(back, {math::WrapDegrees(e.x), math::WrapDegrees(e.y), math::WrapDegrees(e.z)}, 0.02f);
  }
}

TEST(TransformTest, LeftHandedAxesAndEulerOrder) {
  // y = 90 turns forward (+z) to the right (+x); x = 90 pitches forward down.
  ExpectNear(math::Euler({0, 90, 0}) * Vector3(0, 0, 1), {1, 0, 0});
  ExpectNear(math::Euler({90, 0, 0}) * Vector3(0, 0, 1), {0, -1, 0});
  ExpectNear(math::Euler({0, 0, 90}) * Vector3(1, 0, 0), {0, 1, 0});
  // z is applied first, then x, then y.
  Quaternion q = math::Euler({90, 90, 0});
  ExpectNear(q * Vector3(0, 0, 1), {0, -1, 0});
  ExpectNear(q * Vector3(1, 0, 0), {0, 0, -1});
}

TEST(TransformTest, LookAtPointsForwardAtTheTarget) {
  Engine engine;
  Transform* t = engine.CreateGameObject("t")->transform();
  t->position({1, 0, 1});
  t->LookAt(Vector3{1, 0, 5});
  ExpectNear(t->forward(), {0, 0, 1});
  t->LookAt(Vector3{4, 0, 1});
  ExpectNear(t->forward(), {1, 0, 0});
  ExpectNear(t->eulerAngles(), {0, 90, 0}, 1e-3f);
  ExpectNear(t->up(), {0, 1, 0});
}

TEST(TransformTest, SetParentKeepsWorldPoseOrLocalValues) {
  Engine engine;
  Transform* parent = engine.CreateGameObject("parent")->transform();
  parent->position({10, 0, 0});
  parent->eulerAngles({0, 90, 0});
  parent->localScale({2, 2, 2});

  Transform* a = engine.CreateGameObject("a")->transform();
  a->position({10, 0, 4});
  a->SetParent(parent, true);
  ExpectNear(a->position(), {10, 0, 4});
  ExpectNear(a->localPosition(), {-2, 0, 0});  // 4 m ahead of world z is -x in the turned parent, halved
  ExpectNear(a->lossyScale(), {1, 1, 1});

  Transform* b = engine.CreateGameObject("b")->transform();
  b->localPosition({1, 0, 0});
  b->SetParent(parent, false);
  ExpectNear(b->localPosition(), {1, 0, 0});
  ExpectNear(b->position(), {10, 0, -2});

  // Moving the parent moves the children (cached world values are refreshed).
  parent->position({0, 0, 0});
  ExpectNear(a->position(), {0, 0, 4});
  a->SetParent(nullptr, true);
  ExpectNear(a->position(), {0, 0, 4});
  EXPECT_EQ(parent->childCount(), 1);
}

TEST(TransformTest, FindByPathAndHierarchyQueries) {
  Engine engine;
  GameObject* root = engine.CreateGameObject("Root");
  GameObject* arm = engine.CreateGameObject("Arm", root->transform());
  GameObject* hand = engine.CreateGameObject("Hand", arm->transform());
  EXPECT_EQ(root->transform()->Find("Arm/Hand"), hand->transform());
  EXPECT_EQ(root->transform()->Find("Arm/Foot"), nullptr);
  EXPECT_EQ(hand->transform()->Path(), "Root/Arm/Hand");
  EXPECT_EQ(engine.Find("Root/Arm/Hand"), hand);
  EXPECT_EQ(engine.Find("Hand"), hand);
  EXPECT_TRUE(hand->transform()->IsChildOf(root->transform()));
  // A cycle is refused.
  root->transform()->SetParent(hand->transform());
  EXPECT_EQ(root->transform()->parent(), nullptr);
}

TEST(TransformTest, ChangeStampMovesWithAncestors) {
  Engine engine;
  Transform* p = engine.CreateGameObject("p")->transform();
  Transform* c = engine.CreateGameObject("c", p)->transform();
  uint64_t before = c->ChangeStamp();
  (void)c->position();
  p->position({1, 2, 3});
  EXPECT_NE(c->ChangeStamp(), before);
}

}  // namespace
