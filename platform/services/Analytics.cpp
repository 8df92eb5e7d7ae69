#include "platform/services/Analytics.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace mf {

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
}

void AnalyticsService::Initialize(const std::string& folder) {
  if (initialized_) return;
  initialized_ = true;
  std::string dir = folder.empty() ? Application::persistentDataPath : folder;
  if (dir.empty()) {
    Log::Warning("analytics: no data folder; events are not recorded");
  } else {
    path_ = dir + "/analytics.jsonl";
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) Log::ErrorF("analytics: cannot open ", path_, " for writing; events are not recorded");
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
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
    Log::ErrorF("analytics: writing ", path_, " failed");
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
