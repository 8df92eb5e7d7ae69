#pragma once
// The game's wrapper around the analytics SDK: the one place events are sent from.
#include <string>

#include "platform/core/Component.h"

class AnalyticsManager : public mf::Behaviour {
 public:
  static inline AnalyticsManager* _Instance = nullptr;

  void Start() override;
  void OnDestroy() override;

  // Sends the design event `_evName`; `_key` and `_val` are not sent.
  void Log_Event_All(const std::string& _evName, const std::string& _key = {}, const std::string& _val = {});
  void Log_Event_Rewarded(const std::string& _evnName);
  void Log_Event_Interstitial();

  // Design events of the level flow and caves (sent directly through the SDK).
  static void DesignEvent(const std::string& name);
};

void RegisterAnalyticsTypes();
