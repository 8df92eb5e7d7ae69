#include <gtest/gtest.h>

#include <algorithm>

#include "platform/tween/Ease.h"

namespace mf {
namespace {

struct EaseCase {
  Ease ease;
  float end;        // value at t = 1
  bool overshoots;  // goes above 1 on the way
  bool dipsBelow;   // goes below 0 on the way
};

TEST(Ease, CurvesStartAtZeroAndEndWhereTheyShould) {
  const EaseCase cases[] = {
      {Ease::Linear, 1, false, false},     {Ease::InSine, 1, false, false},
      {Ease::OutSine, 1, false, false},    {Ease::InOutSine, 1, false, false},
      {Ease::OutBack, 1, true, false},     {Ease::OutElastic, 1, true, false},
      {Ease::Punch, 0, false, true},
  };
  for (const EaseCase& c : cases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    EXPECT_NEAR(EaseValue(c.ease, 0), 0, 1e-6);
    EXPECT_NEAR(EaseValue(c.ease, 1), c.end, 1e-6);
    float lo = 0, hi = 0;
    for (int i = 0; i <= 1000; ++i) {
      const float v = EaseValue(c.ease, i / 1000.f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    EXPECT_EQ(hi > 1.01f, c.overshoots) << "highest " << hi;
    EXPECT_EQ(lo < -0.01f, c.dipsBelow) << "lowest " << lo;
    EXPECT_EQ(ParseEase(EaseName(c.ease)), c.ease);
  }
  EXPECT_NEAR(EaseValue(Ease::InOutSine, 0.5f), 0.5f, 1e-6);
  EXPECT_LT(EaseValue(Ease::InSine, 0.5f), 0.5f);
  EXPECT_GT(EaseValue(Ease::OutSine, 0.5f), 0.5f);
  EXPECT_FALSE(ParseEase("Bounce").has_value());
}

TEST(Ease, BackOutOvershootsOnceThenSettles) {
  // Rises past 1, peaks, and comes down to exactly 1 without crossing it again.
  float peak = 0, peakAt = 0;
  for (int i = 0; i <= 1000; ++i) {
    const float t = i / 1000.f, v = EaseValue(Ease::OutBack, t);
    if (v > peak) peak = v, peakAt = t;
  }
  EXPECT_NEAR(peak, 1.1f, 0.01f);
  for (float t = peakAt; t <= 1; t += 0.01f) EXPECT_GE(EaseValue(Ease::OutBack, t), 1 - 1e-5f);
}

TEST(Ease, PunchSwingsTowardThePunchFirstAndDecays) {
  // First extreme is positive and the largest; elasticity 0 never swings back past 0.
  float first = 0;
  for (int i = 1; i < 100; ++i) first = std::max(first, PunchCurve(i / 1000.f, 4, 1));
  EXPECT_GT(first, 0.8f);
  for (int i = 100; i < 1000; ++i) EXPECT_LT(std::abs(PunchCurve(i / 1000.f, 4, 1)), first);
  for (int i = 0; i <= 1000; ++i) EXPECT_GE(PunchCurve(i / 1000.f, 4, 0), 0);
  EXPECT_EQ(PunchCurve(1, 4.5f, 1), 0);  // ends at rest even with a half swing count
}

}  // namespace
}  // namespace mf
