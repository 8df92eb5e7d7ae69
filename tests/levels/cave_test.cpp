// Caves on the game's own content: a village built around the cave entrance,
// the cave template with its character, zombies, blocker and exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "levels/CaveEnterance.h"
#include "levels/CaveScript.h"
#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/services/Analytics.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AdvertisementManager.h"
#include "ui/WindowManager.h"
#include "ui/WindowQuestPointer.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace levels_test {
namespace {

namespace fs = std::filesystem;

class CaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterGameTypes();
    db = ContentDatabase::Load(ContentDatabase::DefaultFolder());
    dir = fs::temp_directory_path() / ("mf_cave_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    Application::persistentDataPath = dir.string();
    GameMaster::ResetRecord();
    GameMaster::level = 3;
    AnalyticsService::Instance().Reset();
    AnalyticsService::Instance().Initialize(dir.string());

    engine = std::make_unique<Engine>(EngineConfig{.seed = 2});
    engine->CreateGameObject("GameController")->AddComponent<GameController>()->enabled(false);
    engine->CreateGameObject("Adverts")->AddComponent<AdvertisementManager>();
    GameObject* ui = engine->CreateGameObject("WindowManager");
    auto* wm = ui->AddComponent<WindowManager>();
    wm->pointerQuest = engine->CreateGameObject("PointerQuest", ui->transform())->AddComponent<WindowQuestPointer>();

    GameObject* lcObject = engine->CreateGameObject("LevelController");
    lc = lcObject->AddComponent<LevelController>();
    lc->enabled(false);  // the village is built below
    lc->cavePrefabs = {Template("Cave")};

    GameObject* v = engine->CreateGameObject("Village", lcObject->transform());
    v->SetActive(false);
    GameObject* ground = engine->CreateGameObject("Ground", v->transform());
    ground->transform()->position({0, -0.51f, 0});
    ground->AddComponent<BoxCollider>()->size = {30, 1, 30};
    village = v->AddComponent<LevelSmallVillage>();
    village->navMesh = v->AddComponent<NavMeshSurface>();
    village->mainPlayer = Instantiate(Template("Player"), v->transform())->GetComponent<PlayerController>();
    GameObject* back = engine->CreateGameObject("ReturnPoint", v->transform());
    back->transform()->position({-4, 0, -4});
    village->diePosition = back->transform();
    door = Instantiate(Template("CaveEntrance"), v->transform())->GetComponent<CaveEnterance>();
    door->transform()->position({0, 0, 8});
    village->caveEnterance = door->gameObject();
    v->SetActive(true);
    lc->currentLevel = village;
    Step(2);
  }

  void TearDown() override {
    engine.reset();
    db.reset();
    AnalyticsService::Instance().Reset();
    GameMaster::ResetRecord();
    fs::remove_all(dir);
  }

  TemplateRef Template(const std::string& name) const {
    TemplateRef r;
    r.name = name;
    r.ptr = db->FindTemplate(name);
    EXPECT_NE(r.ptr, nullptr) << name;
    return r;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(Time::fixedDeltaTime);
  }
  void StepSeconds(float s) { Step(int(s / Time::fixedDeltaTime + 0.5f)); }

  // The character under control walks (is put) into a door's volume.
  void WalkInto(Component* where) {
    lc->currentPlayer->transform()->position(where->transform()->position());
    Step(3);
  }

  CaveScript* EnterCave() {
    WalkInto(door);
    EXPECT_TRUE(lc->currentCave);
    return lc->currentCave.Get();
  }

  void KillAll(CaveScript* cave) {
    for (auto& z : cave->enemies)
      if (z) z->GetComponent<EnemyScript>()->GetHit(1000000, {0, 0, 1});
  }

  std::vector<std::string> DesignEvents() const {
    std::vector<std::string> out;
    std::ifstream in(dir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["kind"] == "design") out.push_back(j["event"]);
    }
    return out;
  }

  LogCapture log;  // a bare game controller and window manager say what they lack
  fs::path dir;
  std::unique_ptr<ContentDatabase> db;  // outlives the engine built from it
  std::unique_ptr<Engine> engine;
  LevelController* lc = nullptr;
  LevelSmallVillage* village = nullptr;
  CaveEnterance* door = nullptr;
};

bool Shown(const Ref<GameObject>& go) { return go && go->activeSelf(); }

TEST_F(CaveTest, TheOpenEntranceTakesTheCharacterIntoABlockedCave) {
  ASSERT_TRUE(door->gameObject()->activeInHierarchy()) << "level 3 offers the cave";
  EXPECT_TRUE(Shown(door->enteranceOpen));
  EXPECT_FALSE(Shown(door->enteranceBlocker));

  CaveScript* cave = EnterCave();
  ASSERT_NE(cave, nullptr);
  EXPECT_FALSE(village->gameObject()->activeSelf());
  EXPECT_EQ(lc->currentPlayer.Get(), cave->player.Get());
  EXPECT_NE(cave->player.Get(), village->mainPlayer.Get()) << "the cave has its own character";
  EXPECT_FALSE(Shown(cave->endTrigger));
  EXPECT_TRUE(Shown(cave->endBlocker));
  EXPECT_TRUE(cave->navMesh->HasNavMesh());
  EXPECT_EQ(cave->enemies.size(), 6u);
  EXPECT_EQ(DesignEvents(), std::vector<std::string>{"Cave_Enter"});
}

TEST_F(CaveTest, TheExitOpensWithinASecondOfTheLastZombieBeingGone) {
  CaveScript* cave = EnterCave();
  StepSeconds(0.5f);
  KillAll(cave);
  const double killedAt = Time::timeAsDouble;
  while (!cave->IsDone() && Time::timeAsDouble - killedAt < 6) Step();
  const double opened = Time::timeAsDouble - killedAt;
  // Bodies go 3 s after death; the list is cleaned once a second.
  EXPECT_GE(opened, 3.0);
  EXPECT_LE(opened, 4.05);
  EXPECT_TRUE(Shown(cave->endTrigger));
  EXPECT_FALSE(Shown(cave->endBlocker));
}

TEST_F(CaveTest, LeavingBringsTheCharacterBackAndTheEntranceStaysClosed) {
  CaveScript* cave = EnterCave();
  Ref<GameObject> caveObject = cave->gameObject();
  KillAll(cave);
  StepSeconds(4.2f);
  ASSERT_TRUE(cave->IsDone());
  WalkInto(cave->endTrigger->transform());
  EXPECT_TRUE(GameMaster::caveDone);
  StepSeconds(0.5f);
  EXPECT_FALSE(caveObject);
  EXPECT_FALSE(lc->currentCave);
  EXPECT_TRUE(village->gameObject()->activeSelf());
  EXPECT_EQ(lc->currentPlayer.Get(), village->mainPlayer.Get());
  EXPECT_TRUE(GameController::_instance->playerCanMove);
  EXPECT_TRUE(Shown(door->enteranceBlocker));
  EXPECT_FALSE(Shown(door->enteranceOpen));

  // Walking into the closed entrance does nothing.
  village->mainPlayer->transform()->position({0, 0, -6});
  Step(3);
  WalkInto(door);
  EXPECT_FALSE(lc->currentCave);
  EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"Cave_Enter", "Cave_Exit"}));
}

TEST_F(CaveTest, DyingInACaveReturnsToTheVillagesReturnPointWithTheCaveNotDone) {
  CaveScript* cave = EnterCave();
  cave->player->GetHit(1000000);
  StepSeconds(4.5f);  // the character goes back to base 3.65 s after dying
  EXPECT_FALSE(lc->currentCave);
  EXPECT_TRUE(village->gameObject()->activeSelf());
  EXPECT_EQ(lc->currentPlayer.Get(), village->mainPlayer.Get());
  const Vector3 at = village->mainPlayer->transform()->position();
  EXPECT_NEAR(glm::distance(at, village->diePosition->position()), 0, 0.3f);
  EXPECT_FALSE(GameMaster::caveDone);
  EXPECT_TRUE(Shown(door->enteranceOpen)) << "the cave can be entered again";
  EXPECT_TRUE(EnterCave());
}

// A cave without zombies opens in its first frame; one without an exit lets
// the character out once it is clear instead of shutting it in.
TEST_F(CaveTest, BadCavesAreLoggedAndCanBeLeft) {
  lc->GoToCave();
  CaveScript* empty = lc->currentCave.Get();
  empty->enemies.clear();
  Step();
  EXPECT_TRUE(empty->IsDone());
  EXPECT_TRUE(Shown(empty->endTrigger));
  EXPECT_TRUE(log.Contains("no zombies")) << log.Text();
  lc->GoToLevel(false);
  StepSeconds(0.5f);
  ASSERT_FALSE(lc->currentCave);

  lc->GoToCave();
  CaveScript* shut = lc->currentCave.Get();
  shut->endTrigger.Reset();
  Step();
  EXPECT_TRUE(log.Contains("no exit")) << log.Text();
  KillAll(shut);
  StepSeconds(4.5f);
  EXPECT_FALSE(lc->currentCave) << "left for the village once clear";
  EXPECT_TRUE(village->gameObject()->activeSelf());
  EXPECT_TRUE(GameMaster::caveDone);
}

}  // namespace
}  // namespace levels_test
