#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/services/Haptics.h"

using namespace mf;

namespace {

TEST(HapticsServiceTest, HistoryKeepsTheLatestRequestsOldestFirst) {
  auto& h = HapticsService::Instance();
  h.ClearHistory();
  const size_t n = HapticHistory::kCapacity + 6;
  for (size_t i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      h.OneShot(int64_t(i), 300);
    } else {
      const int64_t timings[] = {int64_t(i), 5};
      const int amps[] = {0, 7};
      h.Waveform(timings, amps, 2, 1);
    }
  }
  ASSERT_EQ(h.History().size(), HapticHistory::kCapacity);
  for (size_t k = 0; k < h.History().size(); ++k) {
    const size_t i = n - HapticHistory::kCapacity + k;
    const HapticRequest& r = h.History()[k];
    if (i % 2 == 0) {
      EXPECT_EQ(r.timingsMs, std::vector<int64_t>{int64_t(i)}) << k;
      EXPECT_EQ(r.amplitudes, std::vector<int>{255}) << "amplitudes are clamped to 1..255";
      EXPECT_EQ(r.repeat, -1);
    } else {
      EXPECT_EQ(r.timingsMs, (std::vector<int64_t>{int64_t(i), 5})) << k;
      EXPECT_EQ(r.amplitudes, (std::vector<int>{1, 7}));
      EXPECT_EQ(r.repeat, 1);
    }
  }
  h.ClearHistory();
  EXPECT_TRUE(h.History().empty());
  h.OneShot(9, 100);
  ASSERT_EQ(h.History().size(), 1u);
  EXPECT_EQ(h.History()[0].timingsMs, std::vector<int64_t>{9});
}

}  // namespace
