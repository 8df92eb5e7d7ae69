#include "services/AnalyticsManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/services/Analytics.h"

using namespace mf;

void AnalyticsManager::Start() {
  if (!Claim()) return;
  AnalyticsSdk::Current().Initialize();
}

void AnalyticsManager::Log_Event_All(const std::string& _evName, const std::string&, const std::string&) {
  AnalyticsSdk::Current().NewDesignEvent(_evName);
}

void AnalyticsManager::Log_Event_Rewarded(const std::string& _evnName) {
  AnalyticsSdk::Current().NewAdEvent("show", "rewarded_video", "max", _evnName);
}

void AnalyticsManager::Log_Event_Interstitial() {
  AnalyticsSdk::Current().NewAdEvent("show", "interstitial", "max", "fullscreen");
}

void AnalyticsManager::DesignEvent(const std::string& name) { AnalyticsSdk::Current().NewDesignEvent(name); }

void RegisterAnalyticsTypes() { TypeRegistry::Instance().Component<AnalyticsManager>("AnalyticsManager"); }
