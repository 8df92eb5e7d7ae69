#pragma once
// The game's wrapper around the analytics SDK: the one place events are sent from.
#include <string>
#include <string_view>

#include "game/Singleton.h"

// Every event the game sends, under the names the reports know.
struct AnalyticsEvents {
  // Design events.
  static std::string Level_Complete(int level) { return "Level_Complete_" + std::to_string(level); }
  static std::string Level_Start(int level) { return "Level_Start_" + std::to_string(level); }
  static constexpr const char* Cave_Enter = "Cave_Enter";
  static constexpr const char* Cave_Exit = "Cave_Exit";
  static constexpr const char* Player_Die = "Player_Die";
  static constexpr const char* All_Rewards = "All_Rewards";
  // Placements of rewarded-advert events: the level-complete triple, and
  // "RV_" + a reward station's objName or a power-up's name.
  static constexpr const char* RV_CompleteX3 = "RV_CompleteX3";
  static std::string RV(std::string_view name) { return "RV_" + std::string(name); }
};

class AnalyticsManager : public Singleton<AnalyticsManager, SingletonLifetime::Persistent> {
 public:
  static inline AnalyticsManager* _Instance = nullptr;

  // Registers at scene start, not at creation.
  void Awake() override {}
  void Start() override;

  // Sends the design event `_evName`; `_key` and `_val` are not sent.
  void Log_Event_All(const std::string& _evName, const std::string& _key = {}, const std::string& _val = {});
  // An ad event: shown, rewarded video, placement `_evnName`.
  void Log_Event_Rewarded(const std::string& _evnName);
  void Log_Event_Interstitial();

  // Design events of the level flow and caves (sent directly through the SDK).
  static void DesignEvent(const std::string& name);
};

void RegisterAnalyticsTypes();
