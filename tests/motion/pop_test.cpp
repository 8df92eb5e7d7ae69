/*
 * Checks behaviours that move, scale or turn an object from a start to an end value each time it
 * is enabled. The tests set the fields while the object is inactive, then activate it and step
 * time. Start values must be in place at once on enabling, and end values once the time is over.
 * Enabling again has to start afresh, also in the middle of a run.
 */
#include <gtest/gtest.h>

#include "motion/PopMove.h"
#include "motion/PopMoveRect.h"
#include "motion/PopObject.h"
#include "motion/PopRotAndScale.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

using namespace mf;

namespace {

constexpr float kEps = 1e-3f;

void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, kEps) << what;
  EXPECT_NEAR(a.y, b.y, kEps) << what;
  EXPECT_NEAR(a.z, b.z, kEps) << what;
}

class PopTest : public ::testing::Test {
 protected:
  // Frames of 0.05 s; the totals below are multiples of it.
  void Run(float seconds) {
    // The 0.5 rounds to the nearest frame, so a quotient such as 1.9999 still gives 2.
    for (int i = 0, n = int(seconds / 0.05f + 0.5f); i < n; ++i) engine.Step(0.05f);
  }
  // A behaviour added to an inactive object, so that its fields are set
  // before its first enable, as content would set them.
  template <class T>
  T* MakeInactive() {
    GameObject* go = engine.CreateGameObject("Popper");
    go->SetActive(false);
    return go->AddComponent<T>();
  }
  Engine engine;
};

TEST_F(PopTest, PopMoveArrivesAndHidesOnlyWithDisableGone) {
  for (bool disableGone : {false, true}) {
    SCOPED_TRACE(disableGone ? "disableGone" : "stays");
    auto* move = MakeInactive<PopMove>();
    move->startPos = {0, -1, 0};
    move->endPos = {0, 2, 1};
    move->delay = 0.1f;
    move->time = 0.2f;
    move->disableGone = disableGone;
    GameObject* go = move->gameObject();
    go->SetActive(true);
    ExpectNear(go->transform()->localPosition(), move->startPos, "placed at startPos");
    Run(0.1f);
    ExpectNear(go->transform()->localPosition(), move->startPos, "waits out the delay");
    // 0.35 s in all, one frame past the 0.1 s delay and the 0.2 s slide.
    Run(0.25f);
    EXPECT_EQ(go->activeSelf(), !disableGone);
    ExpectNear(go->transform()->localPosition(), move->endPos, "at endPos");

    // A replay, enabled anew halfway: the first slide is stopped, not finished.
    go->SetActive(false);
    go->SetActive(true);
    // The delay and half of the slide, so the first run would end 0.1 s from here.
    Run(0.2f);
    go->SetActive(false);
    go->SetActive(true);
    ExpectNear(go->transform()->localPosition(), move->startPos, "restarted");
    // By now the first run's end has passed, while the replay is only half-way.
    Run(0.2f);
    EXPECT_TRUE(go->activeSelf()) << "the first slide's end must not hide the replay";
    Run(0.15f);
    EXPECT_EQ(go->activeSelf(), !disableGone);
    ExpectNear(go->transform()->localPosition(), move->endPos, "at endPos again");
  }
}

TEST_F(PopTest, PopObjectScalesFromStartToEndEachTimeItIsEnabled) {
  auto* pop = MakeInactive<PopObject>();
  pop->startScale = {0.5f, 0.5f, 0.5f};
  pop->endScale = {2, 2, 2};
  pop->time = 0.2f;
  GameObject* go = pop->gameObject();
  go->SetActive(true);
  Run(0.1f);
  float half = go->transform()->localScale().x;
  EXPECT_GT(half, 0.5f);
  EXPECT_LT(half, 2.f);
  go->SetActive(false);
  go->SetActive(true);
  // The start scale is back before any frame is stepped.
  ExpectNear(go->transform()->localScale(), pop->startScale, "replay starts over");
  Run(0.25f);
  ExpectNear(go->transform()->localScale(), pop->endScale, "grown");
}

TEST_F(PopTest, PopRotAndScaleTurnsAndGrowsInStep) {
  auto* pop = MakeInactive<PopRotAndScale>();
  pop->startRot = {0, 0, -90};
  pop->endRot = {0, 0, 0};
  pop->startScale = {0, 0, 0};
  pop->endScale = {1, 1, 1};
  pop->time = 0.2f;
  GameObject* go = pop->gameObject();
  go->SetActive(true);
  // Euler angles are read back from 0 to 360, so -90 shows as 270 and the half-way -45 as 315.
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 270, kEps);
  Run(0.1f);
  // Linear: half of both, from the same tween.
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 315, 0.5f);
  EXPECT_NEAR(go->transform()->localScale().x, 0.5f, 0.01f);
  Run(0.15f);
  // The end may read as 0 or just under 360; DeltaAngle treats both as no difference.
  EXPECT_NEAR(std::abs(math::DeltaAngle(go->transform()->localEulerAngles().z, 0)), 0, kEps);
  ExpectNear(go->transform()->localScale(), {1, 1, 1}, "grown");
}

TEST_F(PopTest, PopMoveRectSlidesTheAnchoredPosition) {
  GameObject* go = engine.CreateGameObject("Panel");
  go->SetActive(false);
  auto* rect = go->AddComponent<RectTransform>();
  auto* pop = go->AddComponent<PopMoveRect>();
  // The anchored position has two parts, so the z values of start and end play no part in it.
  pop->startPos = {0, -300, 7};
  pop->endPos = {40, 0, -7};
  pop->time = 0.2f;
  go->SetActive(true);
  // The panel is placed on enabling, so it does not show at its old position for a frame.
  EXPECT_EQ(rect->anchoredPosition(), Vector2(0, -300));
  Run(0.25f);
  EXPECT_NEAR(rect->anchoredPosition().x, 40, kEps);
  EXPECT_NEAR(rect->anchoredPosition().y, 0, kEps);
}

}  // namespace
