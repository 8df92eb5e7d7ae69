/*
 * Follows analytics events from AnalyticsManager to where they end up: a file of JSON lines in the
 * application's data directory, or an installed SDK that takes its place. The service is a
 * process-wide singleton, so it is reset before and after a test, once the data path points at a
 * scratch directory. Events sent before the manager has started must be held and come out first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/services/Analytics.h"
#include "services/AnalyticsManager.h"

using namespace mf;

namespace {

// Parses one JSON value per line and throws on a line that isn't valid JSON, blank ones included.
// A missing file gives an empty vector, which the line count check then catches.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("mf_analytics_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Application::persistentDataPath = dir.string();
    AnalyticsService::Instance().Reset();
  }
  void TearDown() override {
    AnalyticsService::Instance().Reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(AnalyticsTest, EventsAreWrittenInOrderIncludingThoseSentBeforeStart) {
  Engine engine;
  AnalyticsManager::DesignEvent("Level_Complete_7");  // before the SDK is initialised
  GameObject* go = engine.CreateGameObject("Analytics");
  go->AddComponent<AnalyticsManager>();
  // The manager starts in this step, and _Instance is used right after it.
  engine.Step(0.01f);
  ASSERT_EQ(AnalyticsManager::_Instance, go->GetComponent<AnalyticsManager>());
  AnalyticsManager::_Instance->Log_Event_All("Player_Die", "ignored", "ignored");
  AnalyticsManager::_Instance->Log_Event_Rewarded("RV_CompleteX3");
  AnalyticsManager::DesignEvent("Level_Start_8");

  auto lines = ReadLines((dir / "analytics.jsonl").string());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["event"], "Level_Complete_7");
  EXPECT_EQ(lines[1]["event"], "Player_Die");
  EXPECT_FALSE(lines[1].contains("ignored"));
  EXPECT_EQ(lines[2]["kind"], "ad");
  EXPECT_EQ(lines[2]["placement"], "RV_CompleteX3");
  EXPECT_EQ(lines[2]["adType"], "rewarded_video");
  EXPECT_EQ(lines[3]["event"], "Level_Start_8");
  // Numbers run from 1 without gaps across event kinds, with the early event as number 1.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["seq"], i + 1);
}

TEST_F(AnalyticsTest, ASecondManagerRemovesItselfAndTheFirstSurvivesSceneChanges) {
  Engine engine;
  GameObject* first = engine.CreateGameObject("A");
  first->AddComponent<AnalyticsManager>();
  engine.Step(0.01f);
  // A Ref turns false once its object is destroyed, so it can be tested afterwards where a raw
  // pointer couldn't.
  Ref<GameObject> second = engine.CreateGameObject("B");
  second->AddComponent<AnalyticsManager>();
  engine.Step(0.01f);
  engine.Step(0.01f);
  EXPECT_FALSE(second);
  engine.UnloadSceneObjects();
  EXPECT_EQ(AnalyticsManager::_Instance, first->GetComponent<AnalyticsManager>());
}

TEST_F(AnalyticsTest, AnInstalledSdkReceivesEveryEventInsteadOfTheLocalLog) {
  struct Recorder : AnalyticsSdk {
    std::vector<std::string> calls;
    void Initialize() override { calls.push_back("init"); }
    void NewDesignEvent(const std::string& e) override { calls.push_back("design " + e); }
    void NewAdEvent(const std::string& a, const std::string& t, const std::string& s, const std::string& p) override {
      calls.push_back("ad " + a + " " + t + " " + s + " " + p);
    }
  } sdk;
  // The service is handed a pointer to this local recorder, so it has to be uninstalled before the
  // function returns. The inner scope ends the engine first, while the recorder is still in place.
  AnalyticsSdk::Install(&sdk);
  {
    Engine engine;
    engine.CreateGameObject("Analytics")->AddComponent<AnalyticsManager>();
    engine.Step(0.01f);
    AnalyticsManager::_Instance->Log_Event_All(AnalyticsEvents::Player_Die);
    AnalyticsManager::_Instance->Log_Event_Rewarded(AnalyticsEvents::RV("miniGun"));
    AnalyticsManager::_Instance->Log_Event_Interstitial();
    AnalyticsManager::DesignEvent(AnalyticsEvents::Level_Complete(7));
    AnalyticsManager::DesignEvent(AnalyticsEvents::Level_Start(8));
  }
  AnalyticsSdk::Install(nullptr);
  EXPECT_EQ(sdk.calls, (std::vector<std::string>{"init", "design Player_Die", "ad show rewarded_video max RV_miniGun",
                                                 "ad show interstitial max fullscreen", "design Level_Complete_7",
                                                 "design Level_Start_8"}));
  // Events went to the recorder alone, with no copy in the local log.
  EXPECT_FALSE(std::filesystem::exists(dir / "analytics.jsonl"));
}

}  // namespace
