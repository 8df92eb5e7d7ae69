#include "services/AnalyticsManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/services/Analytics.h"

using namespace mf;

void AnalyticsManager::Start() {
  if (!Claim()) return;
  AnalyticsService::Instance().Initialize();
}

void AnalyticsManager::Log_Event_All(const std::string& _evName, const std::string&, const std::string&) {
  AnalyticsService::Instance().NewDesignEvent(_evName);
}

void AnalyticsManager::Log_Event_Rewarded(const std::string& _evnName) {
  AnalyticsService::Instance().NewAdEvent("show", "rewarded_video", "max", _evnName);
}

void AnalyticsManager::Log_Event_Interstitial() {
  AnalyticsService::Instance().NewAdEvent("show", "interstitial", "max", "fullscreen");
}

void AnalyticsManager::DesignEvent(const std::string& name) { AnalyticsService::Instance().NewDesignEvent(name); }

void RegisterAnalyticsTypes() { TypeRegistry::Instance().Component<AnalyticsManager>("AnalyticsManager"); }
