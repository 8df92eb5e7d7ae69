#pragma once
// The game's own car level, car panel and walker zombie under a level
// controller and a window manager that hold nothing else.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "levels/LevelController.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "ui/WindowManager.h"
#include "world/CarLevelScript.h"
#include "world/CarScript.h"
#include "world/CarUIScript.h"

namespace car_test {

class CarScene : public ::testing::Test {
 protected:
  void SetUp() override {
    mf::RegisterPlatformTypes();
    RegisterGameTypes();
    GameMaster::ResetRecord();
    db = mf::ContentDatabase::Load(mf::ContentDatabase::DefaultFolder());
    engine = std::make_unique<mf::Engine>(mf::EngineConfig{.seed = 11});

    mf::GameObject* gc = engine->CreateGameObject("GameController");
    game = gc->AddComponent<GameController>();
    game->enabled(false);  // no labels or holders to fill
    game->enemyPrefab = {Template("Walker")};

    mf::GameObject* ui = engine->CreateGameObject("WindowManager");
    wm = ui->AddComponent<WindowManager>();
    wm->carPanel = mf::Instantiate(Template("CarPanel"), ui->transform())->GetComponent<CarUIScript>();

    mf::GameObject* lcObject = engine->CreateGameObject("LevelController");
    lc = lcObject->AddComponent<LevelController>();
    lc->enabled(false);  // the level is spawned by the test
  }

  void TearDown() override {
    engine.reset();
    db.reset();
    GameMaster::ResetRecord();
    mf::Screen::width = 540;
    mf::Screen::height = 960;
  }

  mf::TemplateRef Template(const std::string& name) const {
    mf::TemplateRef r;
    r.name = name;
    r.ptr = db ? db->FindTemplate(name) : nullptr;
    EXPECT_NE(r.ptr, nullptr) << name;
    return r;
  }

  // The car level of `levelNumber`, started (its start step has run).
  CarLevelScript* StartCarLevel(int levelNumber, const char* name = "CarLevel") {
    GameMaster::level = levelNumber;
    mf::GameObject* go = mf::Instantiate(Template(name), lc->transform());
    level = go->GetComponent<CarLevelScript>();
    car = level->currentCar.Get();
    Step();
    return level;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(mf::Time::fixedDeltaTime);
  }
  void StepSeconds(float seconds) { Step(int(seconds / mf::Time::fixedDeltaTime + 0.5f)); }

  void Finger(mf::InputEvent::Type type, float x, float y = 500) {
    engine->GetSystem<mf::InputSystem>().Enqueue({type, mf::KeyCode::None, 0, {x, y}});
  }

  mf::LogCapture log;  // the window manager has only the car panel and says so
  std::unique_ptr<mf::ContentDatabase> db;  // outlives the engine built from it
  std::unique_ptr<mf::Engine> engine;
  GameController* game = nullptr;
  WindowManager* wm = nullptr;
  LevelController* lc = nullptr;
  CarLevelScript* level = nullptr;
  CarScript* car = nullptr;
};

}  // namespace car_test
