#include <gtest/gtest.h>

#include <cmath>

#include "motion/SineRotate.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

using namespace mf;

namespace {

// Same rotation (either sign of the quaternion).
bool SameRotation(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

TEST(SineRotate, AmountScalesTheSwayAroundTheStartAngles) {
  Engine engine;
  auto* sine = engine.CreateGameObject("Shaker")->AddComponent<SineRotate>();
  sine->startRot = {0, 90, 0};
  sine->rotAxis = {4, 0, 10};
  sine->rotSpeed = {3, 0, 2};
  sine->startTimeAdder = {0.5f, 0, 0};

  auto expected = [&](bool abs) {
    double t = Time::timeAsDouble;
    auto s = [&](int i) {
      float v = sine->amount * float(std::sin((t + sine->startTimeAdder[i]) * sine->rotSpeed[i]));
      return abs ? std::fabs(v) : v;
    };
    return math::Euler(sine->startRot + sine->rotAxis * Vector3(s(0), s(1), s(2)));
  };

  // Amount 0 (shake off) holds the start angles.
  for (int i = 0; i < 5; ++i) engine.Step(0.1f);
  EXPECT_TRUE(SameRotation(sine->transform()->localRotation(), math::Euler(sine->startRot)));

  // Amount 1 sways from the next frame on.
  sine->amount = 1;
  for (int i = 0; i < 10; ++i) {
    engine.Step(0.07f);
    ASSERT_TRUE(SameRotation(sine->transform()->localRotation(), expected(false))) << "frame " << i;
  }

  // isABS keeps the swing on one side; isStart false leaves the object alone.
  sine->isABS = true;
  for (int i = 0; i < 10; ++i) {
    engine.Step(0.07f);
    ASSERT_TRUE(SameRotation(sine->transform()->localRotation(), expected(true))) << "abs frame " << i;
  }
  sine->isStart = false;
  sine->transform()->localEulerAngles({1, 2, 3});
  engine.Step(0.07f);
  EXPECT_TRUE(SameRotation(sine->transform()->localRotation(), math::Euler(Vector3{1, 2, 3})));
}

}  // namespace
