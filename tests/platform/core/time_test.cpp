#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

using namespace mf;

namespace {

struct Counter : Behaviour {
  int fixed = 0, updates = 0;
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
};

struct StepCase {
  const char* name;
  float timeScale;
  float frameDt;
  int frames;
  int expectedFixedSteps;
};

class FixedStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepTest, AccumulatorRunsWholeStepsOfScaledTime) {
  const StepCase& c = GetParam();
  Engine engine;
  auto* counter = engine.CreateGameObject("c")->AddComponent<Counter>();
  engine.Step(0);  // Start
  Time::timeScale = c.timeScale;
  for (int i = 0; i < c.frames; ++i) engine.Step(c.frameDt);
  EXPECT_EQ(counter->fixed, c.expectedFixedSteps);
  EXPECT_EQ(counter->updates, c.frames + 1) << "Update runs every frame";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedStepTest,
    ::testing::Values(
        StepCase{"sixty_fps", 1, 1.f / 60, 60, 50},           // 1 s of frames: 50 steps of 0.02
        StepCase{"exact_steps", 1, 0.02f, 10, 10},
        StepCase{"half_speed", 0.5f, 0.02f, 10, 5},
        StepCase{"paused", 0, 0.02f, 10, 0},                   // timeScale 0 stops fixed steps
        StepCase{"huge_frame_clamped", 1, 5.0f, 1, 16},        // 5 s clamps to 1/3 s: 16 whole steps
        StepCase{"negative_frame_ignored", 1, -1.0f, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeTest, DeltaTimesFollowScaleAndClamp) {
  Engine engine;
  engine.Step(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.1f);
  Time::timeScale = 0;
  engine.Step(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.1f);
  EXPECT_FLOAT_EQ(Time::time, 0.1f) << "scaled time stands still";
  Time::timeScale = 1;
  Time::maximumDeltaTime = 0.05f;
  engine.Step(1.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.05f);
  EXPECT_EQ(Time::frameCount, 3u);
}

TEST(RandomTest, RangesFollowTheirEndRules) {
  Random::InitState(42);
  bool sawLow = false, sawHighInt = false;
  for (int i = 0; i < 5000; ++i) {
    int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3) << "integer ranges exclude the upper end";
    sawLow |= v == 0;
    sawHighInt |= v == 2;
    float f = Random::Range(-1.f, 1.f);
    ASSERT_GE(f, -1.f);
    ASSERT_LE(f, 1.f);
    float u = Random::value();
    ASSERT_GE(u, 0.f);
    ASSERT_LE(u, 1.f);
    ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0001f);
  }
  EXPECT_TRUE(sawLow && sawHighInt);
  EXPECT_EQ(Random::Range(5, 5), 5);
  for (int i = 0; i < 100; ++i) {
    int v = Random::Range(5, 2);  // reversed: (2, 5]
    ASSERT_GT(v, 2);
    ASSERT_LE(v, 5);
  }
}

TEST(RandomTest, SameSeedSameSequence) {
  Random::InitState(7);
  std::vector<uint32_t> a;
  for (int i = 0; i < 16; ++i) a.push_back(Random::NextUInt());
  Random::InitState(7);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Random::NextUInt(), a[i]);
  Random::InitState(8);
  EXPECT_NE(Random::NextUInt(), a[0]);
}

}  // namespace
