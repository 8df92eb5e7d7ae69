#include <gtest/gtest.h>

#include <climits>

#include "progress/AbbrevationUtility.h"

namespace {

TEST(AbbrevationUtilityTest, WholeNumbersTruncateIntoTheLargestFittingUnit) {
  const std::pair<int, const char*> cases[] = {
      {0, "0"},           {9999, "9999"},       {10000, "10K"},      {19999, "19K"},
      {123456, "123K"},   {999999, "999K"},     {1000000, "1M"},     {999999999, "999M"},
      {1000000000, "1B"}, {INT_MAX, "2B"},      {-20000, "-20000"},  {INT_MIN, "-2147483648"},
      {-5, "-5"},
  };
  for (auto& [n, want] : cases) EXPECT_EQ(AbbrevationUtility::AbbreviateNumber(n), want) << n;
}

TEST(AbbrevationUtilityTest, FloatFormHasOneDecimalAndTestsTheThresholdBeforeRounding) {
  const std::pair<float, const char*> cases[] = {
      {0.f, "0.0"}, {12.34f, "12.3"}, {0.25f, "0.3"}, {9999.97f, "10000.0"}, {15500.f, "15.5K"},
      {2500000.f, "2.5M"}, {-20000.f, "-20000.0"},
  };
  for (auto& [n, want] : cases) EXPECT_EQ(AbbrevationUtility::AbbreviateNumber(n), want) << n;
}

}  // namespace
