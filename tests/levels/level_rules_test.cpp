#include "levels/LevelRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using LevelRules::LevelKind;

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Each level number against every rule: the kind and village (of three), the
// caption, the cave and the theme (of four). Damaged records at the ends.
TEST(LevelRules, EveryRuleForALevelNumber) {
  struct Case {
    int level;
    LevelKind kind;
    int village, caption;
    bool cave;
    int theme;
  } cases[] = {
      {1, LevelKind::tutorial, 0, 1, false, 0},  {2, LevelKind::car, 0, 1, false, 0},
      {3, LevelKind::village, 0, 2, true, 0},    {4, LevelKind::car, 0, 2, false, 0},
      {5, LevelKind::village, 1, 3, false, 1},   {7, LevelKind::village, 2, 4, true, 1},
      {9, LevelKind::village, 0, 5, false, 1},   {10, LevelKind::car, 0, 5, false, 2},
      {11, LevelKind::village, 1, 6, true, 2},   {14, LevelKind::car, 0, 7, false, 2},
      {15, LevelKind::village, 0, 8, true, 3},   {20, LevelKind::car, 0, 10, false, 0},
      {21, LevelKind::village, 0, 11, false, 0}, {0, LevelKind::tutorial, 0, 0, false, 0},
      {-1, LevelKind::tutorial, 0, 0, false, 0}, {-7, LevelKind::tutorial, 0, -3, false, 3},
      {kMax, LevelKind::village, 2, 1073741824, true, 1},
      {kMin, LevelKind::tutorial, 0, -1073741823, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(LevelRules::KindOf(c.level), c.kind);
    if (c.kind == LevelKind::village) {
      EXPECT_EQ(LevelRules::VillageIndex(c.level, 3), c.village);
    }
    EXPECT_EQ(LevelRules::CaptionNumber(c.level), c.caption);
    EXPECT_EQ(LevelRules::HasCave(c.level), c.cave);
    EXPECT_EQ(LevelRules::ThemeIndex(c.level, 4), c.theme);
  }
  EXPECT_EQ(LevelRules::ThemeIndex(14, 3), 2);
  EXPECT_EQ(LevelRules::ThemeIndex(15, 3), 0);
  EXPECT_EQ(LevelRules::VillageIndex(5, 0), 0) << "no villages: nothing to index";
  EXPECT_EQ(LevelRules::ThemeIndex(5, 0), 0);
}

}  // namespace
