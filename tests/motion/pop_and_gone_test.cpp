/*
 * Checks a notice that grows in, stays, shrinks and then switches its object off. Notice prepares
 * it inactive, activating it starts the sequence, and RunFor moves time on in 60ths of a second.
 */
#include "motion/PopAndGone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

using namespace mf;

namespace {

constexpr float kFrame = 1.f / 60;

// Rounds to the nearest frame, since truncating could lose one: 0.85 s is 51 frames.
void RunFor(Engine& e, float seconds) {
  for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) e.Step(kFrame);
}

float ScaleX(PopAndGone* p) { return p->transform()->localScale().x; }

// Pop over 0.2 s, stay 1 s from the pop's start, shrink over 0.3 s, go.
PopAndGone* Notice(Engine& e, float goneTime, bool disableGone) {
  GameObject* go = e.CreateGameObject("Notice");
  // Inactive before the component is added, so the times are set before it is first enabled.
  go->SetActive(false);
  auto* p = go->AddComponent<PopAndGone>();
  p->popTime = 0.2f;
  p->stayTime = 1;
  p->goneTime = goneTime;
  p->disableGone = disableGone;
  return p;
}

TEST(PopAndGone, PopsInStaysShrinksAndDeactivates) {
  Engine engine;
  PopAndGone* p = Notice(engine, 0.3f, true);
  p->gameObject()->SetActive(true);
  // Zero at once, before any frame.
  EXPECT_EQ(ScaleX(p), 0);
  RunFor(engine, 0.1f);
  EXPECT_GT(ScaleX(p), 0.3f) << "half-way through the pop";
  EXPECT_LT(ScaleX(p), 0.6f);
  RunFor(engine, 0.2f);
  EXPECT_FLOAT_EQ(ScaleX(p), 1);
  RunFor(engine, 0.85f);  // 1.15 s
  // The shrink starts at 1 s and takes 0.3 s, so 1.15 s is half-way.
  EXPECT_NEAR(ScaleX(p), 0.5f, 0.1f);
  EXPECT_TRUE(p->gameObject()->activeSelf());
  RunFor(engine, 0.2f);  // 1.35 s
  EXPECT_FALSE(p->gameObject()->activeSelf());
  EXPECT_EQ(ScaleX(p), 0);

  // Shown again: the whole pop replays.
  p->gameObject()->SetActive(true);
  RunFor(engine, 0.5f);
  EXPECT_FLOAT_EQ(ScaleX(p), 1);
  EXPECT_TRUE(p->gameObject()->activeSelf());
  // 1.5 s after the replay began, past its end at 1.3 s.
  RunFor(engine, 1);
  EXPECT_FALSE(p->gameObject()->activeSelf());
}

TEST(PopAndGone, WithoutAShrinkItGoesRightAfterItsStayAndCanBeKept) {
  const struct {
    bool disableGone;
    bool activeAfter;
  } cases[] = {{true, false}, {false, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.disableGone);
    Engine engine;
    PopAndGone* p = Notice(engine, 0, c.disableGone);
    p->gameObject()->SetActive(true);
    RunFor(engine, 0.95f);
    EXPECT_TRUE(p->gameObject()->activeSelf());
    // 1.05 s, just past the stay.
    RunFor(engine, 0.1f);
    EXPECT_EQ(p->gameObject()->activeSelf(), c.activeAfter);
    EXPECT_FLOAT_EQ(ScaleX(p), 1) << "no shrink";
  }
}

}  // namespace
