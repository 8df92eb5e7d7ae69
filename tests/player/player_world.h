#pragma once
// The game's own character and guns (from the game's content) in a small
// world: the economy, an inactive level controller with a level to return to,
// the window manager's fuel label and failed panel, the effects manager with a
// few pooled tracers, and zombies built in code: an object tagged "enemy" with
// a collider and a zombie behaviour that stands still.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Graphic.h"
#include "player/GunScript.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "game/GameTypes.h"
#include "ui/WindowManager.h"
#include "world/EnemyScript.h"

namespace player_test {

constexpr float kStep = 0.02f;  // one physics step a frame

class PlayerWorld : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    mf::RegisterPlatformTypes();
    RegisterGameTypes();
    auto loaded = mf::ContentDatabase::LoadAll();
    ASSERT_TRUE(loaded) << loaded.error;
    content = std::move(loaded.database).release();
  }
  static void TearDownTestSuite() {
    delete content;
    content = nullptr;
  }

 protected:
  void SetUp() override {
    GameMaster::ResetRecord();
    for (int g = 0; g <= 9; ++g) (*GameMaster::gunUpgrades)[g] = GunData{};
    engine = std::make_unique<mf::Engine>(mf::EngineConfig{.seed = 11});
    gc = engine->CreateGameObject("GameController")->AddComponent<GameController>();
    gc->guns.resize(2);
    gc->guns[0].gunPrefab = {Template("Rifle")};
    gc->guns[1].gunPrefab = {Template("Colt")};
    gc->miniGun = Template("Minigun");

    mf::GameObject* ui = engine->CreateGameObject("Interface");
    failedPanel = engine->CreateGameObject("FailedPanel", ui->transform());
    failedPanel->SetActive(false);
    fuelTxt = engine->CreateGameObject("Fuel", ui->transform())->AddComponent<mf::Text>();
    wm = ui->AddComponent<WindowManager>();
    wm->failedPanel = failedPanel;
    wm->fuelTxt = fuelTxt;

    mf::GameObject* effects = engine->CreateGameObject("Effects");
    pm = effects->AddComponent<ParticleManager>();
    for (int i = 0; i < 3; ++i) {
      mf::GameObject* b = engine->CreateGameObject("Bullet" + std::to_string(i), effects->transform());
      b->SetActive(false);
      b->AddComponent<BulletScript>()->bullet = engine->CreateGameObject("Tracer", b->transform())->transform();
      pm->bullets.emplace_back(b);
    }

    mf::GameObject* lcObj = engine->CreateGameObject("LevelController");
    lcObj->SetActive(false);  // spawns no level of its own
    lc = lcObj->AddComponent<LevelController>();
    LevelController::_instance = lc;
    level = engine->CreateGameObject("Level")->AddComponent<LevelScript>();
    mf::GameObject* die = engine->CreateGameObject("DiePosition", level->transform());
    die->transform()->position({-6, 0, 2});
    level->diePosition = die->transform();
    lc->currentLevel = level;

    player = mf::Instantiate(Template("Player"))->GetComponent<PlayerController>();
    lc->currentPlayer = player;
    Step();  // starts: health, gun, tank
  }
  void TearDown() override {
    engine.reset();
    LevelController::_instance = nullptr;
    GameMaster::ResetRecord();
  }

  mf::TemplateRef Template(const std::string& name) const {
    mf::TemplateRef r;
    r.name = name;
    r.ptr = content->FindTemplate(name);
    EXPECT_NE(r.ptr, nullptr) << name;
    return r;
  }
  // A zombie that stands where it is put; health large unless told.
  EnemyScript* Zombie(const std::string& name, const mf::Vector3& at, int health = 1000000) {
    mf::GameObject* z = engine->CreateGameObject(name);
    z->tag = "enemy";
    z->transform()->position(at);
    auto* col = z->AddComponent<mf::CapsuleCollider>();
    col->center = {0, 0.9f, 0};
    col->radius = 0.3f;
    col->height = 1.8f;
    auto* e = z->AddComponent<EnemyScript>();
    e->enabled(false);  // only its members and GetHit are used here
    e->maxHealth = e->health = health;
    return e;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kStep);
  }
  void Run(float seconds) { Step(static_cast<int>(seconds / kStep + 0.5f)); }
  std::string TargetName() const { return player->currentEnemy ? player->currentEnemy->gameObject()->name : "none"; }

  static inline mf::ContentDatabase* content = nullptr;
  mf::LogCapture quiet;  // parts of the window manager this world leaves out
  std::unique_ptr<mf::Engine> engine;
  GameController* gc = nullptr;
  WindowManager* wm = nullptr;
  ParticleManager* pm = nullptr;
  LevelController* lc = nullptr;
  LevelScript* level = nullptr;
  PlayerController* player = nullptr;
  mf::GameObject* failedPanel = nullptr;
  mf::Text* fuelTxt = nullptr;
};

}  // namespace player_test
