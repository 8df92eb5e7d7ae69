#include <gtest/gtest.h>

#include <random>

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

// Writes stamp only the written transform; readers below it must still see the
// move. A random tree under random writes, checked against poses composed from
// the locals and against the stamps from before the writes; only some
// transforms are read each round (bones stay unread while culled).
TEST(TransformTest, ReadsBelowAWriteSeeTheNewPoseAndANewStamp) {
  Engine engine;
  std::mt19937 rng(7);
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto any = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::vector<Transform*> ts;
  for (int i = 0; i < 40; ++i) {
    Transform* parent = i % 13 == 0 ? nullptr : ts[any(ts.size())];
    ts.push_back(engine.CreateGameObject("t" + std::to_string(i), parent)->transform());
  }
  auto expected = [](const Transform* t) {
    Matrix4x4 m(1);
    for (; t; t = t->parent())
      m = glm::translate(Matrix4x4(1), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
          glm::scale(Matrix4x4(1), t->localScale()) * m;
    return m;
  };
  std::vector<uint64_t> before(ts.size());
  for (int round = 0; round < 60; ++round) {
    for (size_t i = 0; i < ts.size(); ++i)
      if ((i + round) % 3 == 0) (void)ts[i]->position();
    for (size_t i = 0; i < ts.size(); ++i) before[i] = ts[i]->ChangeStamp();
    // One to three writes, of every kind.
    std::vector<bool> moved(ts.size(), false);
    for (int w = 0; w < 1 + round % 3; ++w) {
      Transform* t = ts[any(ts.size())];
      const Vector3 p{uni(-3, 3), uni(-3, 3), uni(-3, 3)};
      const Quaternion q = math::Euler({uni(-90, 90), uni(-180, 180), uni(-90, 90)});
      switch ((round + w) % 6) {
        case 0: t->localPosition(p); break;
        case 1: t->localRotation(q); break;
        case 2: t->localScale(Vector3(uni(0.5f, 2))); break;  // uniform: forward() stays the matrix's z
        case 3: t->SetPositionAndRotation(p, q); break;
        case 4: t->position(p); break;
        case 5: {
          Transform* np = ts[any(ts.size())];
          t->SetParent(np->IsChildOf(t) ? nullptr : np, round % 2 == 0);
          break;
        }
      }
      for (size_t i = 0; i < ts.size(); ++i)
        if (ts[i]->IsChildOf(t)) moved[i] = true;
    }
    for (size_t i = 0; i < ts.size(); ++i) {
      const Transform* t = ts[i];
      if (moved[i]) EXPECT_GT(t->ChangeStamp(), before[i]) << "round " << round << " t" << i;
      else EXPECT_EQ(t->ChangeStamp(), before[i]) << "round " << round << " t" << i;
      const Matrix4x4 want = expected(t);
      const Matrix4x4& got = t->localToWorldMatrix();
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) ASSERT_NEAR(got[c][r], want[c][r], 1e-3f) << "round " << round << " t" << i;
      ExpectNear(t->forward(), glm::normalize(Vector3(want[2])), 2e-3f);
    }
  }
}

// Reading changes no stamp, and a write leaves the stamps of what it does not
// move alone: mirrors (bounds caches, physics) rely on both to skip work.
TEST(TransformTest, StampsStayWhileNothingOnTheChainIsWritten) {
  Engine engine;
  Transform* root = engine.CreateGameObject("root")->transform();
  Transform* arm = engine.CreateGameObject("arm", root)->transform();
  Transform* hand = engine.CreateGameObject("hand", arm)->transform();
  Transform* other = engine.CreateGameObject("other", root)->transform();
  const uint64_t hand0 = hand->ChangeStamp(), other0 = other->ChangeStamp();
  (void)hand->position();
  (void)hand->rotation();
  EXPECT_EQ(hand->ChangeStamp(), hand0);
  arm->localRotation(math::Euler({0, 90, 0}));
  EXPECT_GT(hand->ChangeStamp(), hand0);
  EXPECT_EQ(other->ChangeStamp(), other0);
  EXPECT_EQ(hand->ChangeStamp(), Transform::LatestChangeStamp());
  // A move of the root reaches both; the hand's world follows the turned arm.
  const uint64_t hand1 = hand->ChangeStamp();
  hand->localPosition({0, 0, 1});
  root->position({5, 0, 0});
  EXPECT_GT(hand->ChangeStamp(), hand1);
  EXPECT_GT(other->ChangeStamp(), other0);
  ExpectNear(hand->position(), {6, 0, 0});
  ExpectNear(hand->forward(), {1, 0, 0});
}
