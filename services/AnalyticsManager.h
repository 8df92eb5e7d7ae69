#pragma once
// The game's wrapper around the analytics SDK: the one place events are sent from.
#include <string>

#include "game/Singleton.h"

class AnalyticsManager : public Singleton<AnalyticsManager, SingletonLifetime::Persistent> {
 public:
  static inline AnalyticsManager* _Instance = nullptr;

  // Registers at scene start, not at creation.
  void Awake() override {}
  void Start() override;

  // Sends the design event `_evName`; `_key` and `_val` are not sent.
  void Log_Event_All(const std::string& _evName, const std::string& _key = {}, const std::string& _val = {});
  void Log_Event_Rewarded(const std::string& _evnName);
  void Log_Event_Interstitial();

  // Design events of the level flow and caves (sent directly through the SDK).
  static void DesignEvent(const std::string& name);
};

void RegisterAnalyticsTypes();
