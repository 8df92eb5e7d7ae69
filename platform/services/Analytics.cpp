/*
 * Turns game events into numbered JSON lines and appends them to one log file. Callers reach the
 * SDK through Current, which falls back to this log when nothing is installed. Both event methods
 * build a line and hand it to Emit, which queues it until Initialize has run and from then on
 * writes and flushes it. Emit also counts the bytes and calls Rotate before a line that would pass
 * the limit. Once initialized without an open file, it drops the lines.
 */
#include "platform/services/Analytics.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace mf {

namespace {
AnalyticsSdk* installed = nullptr;
}

AnalyticsSdk& AnalyticsSdk::Current() { return installed ? *installed : AnalyticsService::Instance(); }
void AnalyticsSdk::Install(AnalyticsSdk* sdk) { installed = sdk; }

AnalyticsService& AnalyticsService::Instance() {
  static AnalyticsService s;
  return s;
}

AnalyticsService::~AnalyticsService() { Reset(); }

void AnalyticsService::Reset() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  initialized_ = false;
  pending_.clear();
  path_.clear();
  sequence_ = 0;
  bytes_ = 0;
  rotationBytes_ = kDefaultRotationBytes;
}

void AnalyticsService::Initialize(const std::string& folder) {
  // A second call is ignored, even with another folder; Reset must come first to move the log.
  if (initialized_) return;
  // Set before the queue is drained below: Emit would otherwise put each line back in pending_.
  initialized_ = true;
  std::string dir = folder.empty() ? Application::persistentDataPath : folder;
  if (dir.empty()) {
    Log::Warning("analytics: no data folder; events are not recorded");
  } else {
    path_ = dir + "/analytics.jsonl";
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) Log::ErrorF("analytics: cannot open ", path_, " for writing; events are not recorded");
    else if (std::fseek(file_, 0, SEEK_END) == 0) bytes_ = static_cast<std::size_t>(std::max(0L, std::ftell(file_)));
  }
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& line : pending) Emit(std::move(line));
}

void AnalyticsService::Emit(std::string line) {
  if (!initialized_) {
    pending_.push_back(std::move(line));
    return;
  }
  if (!file_) return;
  line += '\n';
  // With a limit of 100, 90 bytes plus a 10-byte line still fit, and 11 rotate. An empty file is
  // not rotated, so a line longer than the limit is written whole.
  if (bytes_ > 0 && bytes_ + line.size() > rotationBytes_) Rotate();
  if (!file_) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
    Log::ErrorF("analytics: writing ", path_, " failed");
  bytes_ += line.size();
}

void AnalyticsService::Rotate() {
  std::fclose(file_);
  // Drops the 6 characters of ".jsonl": analytics.jsonl gives analytics.1.jsonl.
  const std::string previous = path_.substr(0, path_.size() - 6) + ".1.jsonl";
  if (std::rename(path_.c_str(), previous.c_str()) != 0)
    Log::ErrorF("analytics: cannot rotate ", path_, "; starting it afresh");
  file_ = std::fopen(path_.c_str(), "wb");
  bytes_ = 0;
  if (!file_) Log::ErrorF("analytics: cannot open ", path_, " for writing; events are not recorded");
}

void AnalyticsService::NewDesignEvent(const std::string& eventName) {
  nlohmann::json j = {{"seq", ++sequence_}, {"t", Time::unscaledTime}, {"kind", "design"}, {"event", eventName}};
  Emit(j.dump());
}

void AnalyticsService::NewAdEvent(const std::string& action, const std::string& adType, const std::string& sdkName,
                                  const std::string& placement) {
  nlohmann::json j = {{"seq", ++sequence_}, {"t", Time::unscaledTime}, {"kind", "ad"}, {"action", action},
                      {"adType", adType}, {"sdk", sdkName}, {"placement", placement}};
  Emit(j.dump());
}

}  // namespace mf
