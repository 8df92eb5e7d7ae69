#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/Analytics.h"

namespace mf {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A long run keeps the newest events in two bounded files, the newest last,
// and a restart goes on counting the bytes already there.
TEST(AnalyticsRotation, KeepsTheNewestEventsWithinTheLimit) {
  const fs::path dir = fs::temp_directory_path() / ("mf_analytics_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto& analytics = AnalyticsService::Instance();
  analytics.Reset();
  analytics.Initialize(dir.string());
  analytics.SetRotationBytes(2000);
  for (int i = 0; i < 500; ++i) analytics.NewDesignEvent("Event_" + std::to_string(i));

  const fs::path current = dir / "analytics.jsonl", previous = dir / "analytics.1.jsonl";
  EXPECT_LE(fs::file_size(current), 2000u);
  EXPECT_LE(fs::file_size(previous), 2000u);
  const auto newest = Lines(current);
  ASSERT_FALSE(newest.empty());
  EXPECT_NE(newest.back().find("\"Event_499\""), std::string::npos) << newest.back();
  const auto older = Lines(previous);
  ASSERT_FALSE(older.empty());
  EXPECT_NE(older.back().find("\"Event_" + std::to_string(499 - newest.size()) + "\""), std::string::npos)
      << "the previous file ends where the current one begins";

  analytics.Reset();
  analytics.Initialize(dir.string());
  analytics.SetRotationBytes(2000);
  for (int i = 0; i < 40; ++i) analytics.NewDesignEvent("Again_" + std::to_string(i));
  EXPECT_LE(fs::file_size(current), 2000u) << "the size before the restart counts";
  analytics.Reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mf
