#pragma once
// A village reduced to what zombies, piles and pick-ups talk to: the record,
// the economy, the level controller (not spawning anything), a level that
// records what it is asked, and a player character with a gun in hand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "player/GunScript.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "game/GameTypes.h"
#include "world/EnemyScript.h"

namespace world_test {

// Keeps the base behaviour and notes the calls the zombies make.
class RecordingLevel : public LevelScript {
 public:
  std::vector<mf::Vector3> called;
  struct Drop {
    mf::Vector3 pos;
    int maxCount;
  };
  std::vector<Drop> drops;

  void CallEnemies(const mf::Vector3& _pos) override { called.push_back(_pos); }
  void GenerateCollectibles(const mf::Vector3& _pos, int _maxCount) override {
    LevelScript::GenerateCollectibles(_pos, _maxCount);
    drops.push_back({_pos, _maxCount});
  }
};

class WorldScene : public ::testing::Test {
 protected:
  void SetUp() override {
    mf::RegisterPlatformTypes();
    RegisterGameTypes();
    GameMaster::ResetRecord();
    engine = std::make_unique<mf::Engine>(mf::EngineConfig{.seed = 7});

    mf::GameObject* gc = engine->CreateGameObject("GameController");
    game = gc->AddComponent<GameController>();
    game->enabled(false);  // no labels or holders to fill

    mf::GameObject* lcObject = engine->CreateGameObject("LevelController");
    lc = lcObject->AddComponent<LevelController>();
    lc->enabled(false);  // the level is built by hand below

    mf::GameObject* levelObject = engine->CreateGameObject("Level", lcObject->transform());
    level = levelObject->AddComponent<RecordingLevel>();

    playerObject = engine->CreateGameObject("Player", levelObject->transform());
    playerObject->tag = "Player";
    auto* body = playerObject->AddComponent<mf::CapsuleCollider>();
    body->center = {0, 0.9f, 0};
    body->radius = 0.3f;
    body->height = 1.8f;
    player = playerObject->AddComponent<PlayerController>();
    // A bare target: its own start would re-equip from the (empty) catalogue
    // and its regeneration would undo the hits these tests count.
    player->enabled(false);
    mf::GameObject* gunObject = engine->CreateGameObject("Gun", playerObject->transform());
    gun = gunObject->AddComponent<GunScript>();
    gun->infos.range = 4;
    player->currentGun.push_back(gun);

    lc->currentLevel = level;
    lc->currentPlayer = player;
  }

  void TearDown() override {
    engine.reset();
    db.reset();
    GameMaster::ResetRecord();
  }

  // Frames of one physics step each.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(mf::Time::fixedDeltaTime);
  }
  void StepSeconds(float seconds) { Step(int(seconds / mf::Time::fixedDeltaTime + 0.5f)); }

  // A bare zombie with authored health, built inactive so that its enabling
  // sees the authored values.
  EnemyScript* Zombie(const mf::Vector3& at, int authoredHealth = 100) {
    mf::GameObject* z = engine->CreateGameObject("Zombie", level->transform());
    z->SetActive(false);
    z->tag = "enemy";
    z->transform()->position(at);
    auto* e = z->AddComponent<EnemyScript>();
    e->maxHealth = authoredHealth;
    z->SetActive(true);
    level->enemyPool.emplace_back(z);
    return e;
  }

  // Templates given as JSON texts, by file name.
  void LoadTemplates(const std::vector<std::pair<std::string, std::string>>& files) {
    mf::ContentDatabase::Sources sources;
    for (auto& [file, text] : files) sources.templates.push_back({file, text});
    db = mf::ContentDatabase::Load(sources);
  }
  mf::TemplateRef Template(const std::string& name) const {
    mf::TemplateRef r;
    r.name = name;
    r.ptr = db ? db->FindTemplate(name) : nullptr;
    EXPECT_NE(r.ptr, nullptr) << name;
    return r;
  }

  std::unique_ptr<mf::ContentDatabase> db;  // outlives the engine built from it
  std::unique_ptr<mf::Engine> engine;
  GameController* game = nullptr;
  LevelController* lc = nullptr;
  RecordingLevel* level = nullptr;
  mf::GameObject* playerObject = nullptr;
  PlayerController* player = nullptr;
  GunScript* gun = nullptr;
};

// The game's own content loaded, flat ground under a wide field, the player
// far from the origin where the objects under test are placed.
class ContentWorldScene : public WorldScene {
 protected:
  void SetUp() override {
    WorldScene::SetUp();
    db = mf::ContentDatabase::Load(mf::ContentDatabase::DefaultFolder());
    mf::GameObject* ground = engine->CreateGameObject("Ground");
    ground->transform()->position({0, -0.501f, 0});
    ground->AddComponent<mf::BoxCollider>()->size = {200, 1, 200};
    playerObject->transform()->position({0, 0, -50});
  }
};

}  // namespace world_test
