#pragma once
// A game scene reduced to the level flow: the record's owner, the economy,
// the window manager with a level-complete panel and quest pointers, adverts,
// effects and the level controller, over the small level templates in
// tests/fixtures/levels. The data folder is a fresh temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/services/Analytics.h"
#include "player/ParticleManager.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AdvertisementManager.h"
#include "ui/LevelCompletePanel.h"
#include "ui/WindowManager.h"
#include "ui/WindowQuestPointer.h"

namespace levels_test {

namespace fs = std::filesystem;

class LevelWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    mf::RegisterPlatformTypes();
    RegisterGameTypes();
    db = mf::ContentDatabase::Load(fs::path(MF_FIXTURES_DIR) / "levels");

    dir = fs::temp_directory_path() /
          ("mf_levels_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    mf::Application::persistentDataPath = dir.string();
    GameMaster::ResetRecord();
    mf::AnalyticsService::Instance().Reset();
    mf::AnalyticsService::Instance().Initialize(dir.string());

    engine = std::make_unique<mf::Engine>(mf::EngineConfig{.seed = 1});
    engine->CreateGameObject("GameMaster")->AddComponent<GameMaster>();
    engine->CreateGameObject("GameController")->AddComponent<GameController>();
    engine->CreateGameObject("Adverts")->AddComponent<AdvertisementManager>();
    engine->CreateGameObject("Particles")->AddComponent<ParticleManager>();

    mf::GameObject* ui = engine->CreateGameObject("WindowManager");
    completePanel = engine->CreateGameObject("CompletePanel", ui->transform());
    completePanel->SetActive(false);  // shown by the level flow only
    completePanel->AddComponent<LevelCompletePanel>();
    pointerQuest = engine->CreateGameObject("PointerQuest", ui->transform());
    auto* wm = ui->AddComponent<WindowManager>();
    wm->completePanel = completePanel->GetComponent<LevelCompletePanel>();
    wm->pointerQuest = pointerQuest->AddComponent<WindowQuestPointer>();

    mf::GameObject* lcObject = engine->CreateGameObject("LevelController");
    lcObject->transform()->position(kControllerAt);
    lc = lcObject->AddComponent<LevelController>();
    lc->tutorial = Template("tutorial");
    lc->carLevel = Template("car");
    lc->levels = {Template("village_a"), Template("village_b"), Template("village_c")};
    lc->cavePrefabs = {Template("cave")};
  }

  void TearDown() override {
    engine.reset();
    db.reset();
    mf::AnalyticsService::Instance().Reset();
    GameMaster::ResetRecord();
    fs::remove_all(dir);
  }

  mf::TemplateRef Template(const std::string& name) const {
    mf::TemplateRef r;
    r.name = name;
    r.ptr = db->FindTemplate(name);
    EXPECT_NE(r.ptr, nullptr) << name;
    return r;
  }

  void Step(int frames = 1, float dt = 0.25f) {
    for (int i = 0; i < frames; ++i) engine->Step(dt);
  }

  void PressKey(mf::KeyCode key) {
    auto& input = engine->GetSystem<mf::InputSystem>();
    input.Enqueue({mf::InputEvent::Type::KeyDown, key});
    Step();
    input.Enqueue({mf::InputEvent::Type::KeyUp, key});
  }

  // The design events written so far, in order.
  std::vector<std::string> DesignEvents() const {
    std::vector<std::string> out;
    std::ifstream in(dir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["kind"] == "design") out.push_back(j["event"]);
    }
    return out;
  }

  // Spawns the level of `level` and lets its start step run.
  LevelScript* StartLevel(int level) {
    GameMaster::level = level;
    Step(2);
    return lc->currentLevel.Get();
  }

  const mf::Vector3 kControllerAt{10, 0, 5};

  fs::path dir;
  std::unique_ptr<mf::ContentDatabase> db;  // outlives the engine built from it
  std::unique_ptr<mf::Engine> engine;
  LevelController* lc = nullptr;
  mf::GameObject* completePanel = nullptr;
  mf::GameObject* pointerQuest = nullptr;
};

inline void ExpectNear(const mf::Vector3& a, const mf::Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

}  // namespace levels_test
