// The car level without rendering: a driving frame with four road parts of 20
// zombies each (the level's own content: car, parts, walkers), and the cost
// of spawning one road part with its tiles, zombies and navigation build,
// side by side with the same spawn whose part builds no navigation.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/GameTypes.h"
#include "levels/LevelController.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/nav/Navigation.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "side_by_side.h"
#include "ui/WindowManager.h"
#include "world/CarLevelScript.h"
#include "world/CarScript.h"
#include "world/CarUIScript.h"
#include "world/EnemyScript.h"
#include "world/RoadPartScript.h"

namespace {

using namespace mf;

constexpr float kFrame = 1.0f / 60;

struct CarLevelScene {
  std::unique_ptr<ContentDatabase> db;
  Engine engine{EngineConfig{.seed = 5}};
  LevelController* lc = nullptr;
  CarLevelScript* level = nullptr;

  CarLevelScene() {
    Log::SetEcho(false);
    RegisterPlatformTypes();
    RegisterGameTypes();
    GameMaster::ResetRecord();
    GameMaster::level = 4;
    db = ContentDatabase::Load(ContentDatabase::DefaultFolder());
    auto* game = engine.CreateGameObject("GameController")->AddComponent<GameController>();
    game->enabled(false);
    game->enemyPrefab = {Ref("Walker")};
    GameObject* ui = engine.CreateGameObject("WindowManager");
    auto* wm = ui->AddComponent<WindowManager>();
    wm->carPanel = Instantiate(Ref("CarPanel"), ui->transform())->GetComponent<CarUIScript>();
    GameObject* lcObject = engine.CreateGameObject("LevelController");
    lc = lcObject->AddComponent<LevelController>();
    lc->enabled(false);
  }

  TemplateRef Ref(const char* name) const {
    TemplateRef r;
    r.name = name;
    r.ptr = db->FindTemplate(name);
    return r;
  }

  void StartLevel() {
    level = Instantiate(Ref("CarLevel"), lc->transform())->GetComponent<CarLevelScript>();
    engine.Step(kFrame);
    engine.Step(kFrame);
    level->fuelAmount = level->maxFuelAmount = 1e9f;  // drives on for as long as the run lasts
    // The first two parts carry no zombies in the game; here all four do.
    for (size_t i = 0; i < 2; ++i) level->road[i]->GetComponent<RoadPartScript>()->SetEnemies();
    for (int i = 0; i < 130; ++i) engine.Step(kFrame);  // the zombies set off
  }

  int LivingRoadZombies() const {
    int n = 0;
    for (auto& part : level->road)
      for (auto& e : part->GetComponent<RoadPartScript>()->enemies) n += e && !e->IsDead();
    return n;
  }
};

void BM_CarLevel_DrivingFrame(benchmark::State& state) {
  CarLevelScene s;
  s.StartLevel();
  int zombies = s.LivingRoadZombies();
  for (auto _ : state) s.engine.Step(kFrame);
  state.counters["zombies_at_start"] = zombies;
  state.counters["parts"] = double(s.level->road.size());
  state.counters["kills"] = s.level->enemyDieCount;
}
BENCHMARK(BM_CarLevel_DrivingFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One road part: its tiles, 20 zombies, then the frame that builds its
// navmesh and seats the zombies. The bare side is the same spawn with the
// part's build switched off before the frame ends.
void BM_CarLevel_RoadPartSpawn(benchmark::State& state) {
  CarLevelScene s;
  Transform* parent = s.engine.CreateGameObject("Road")->transform();
  const TemplateRef part = s.Ref("RoadPart");
  auto spawn = [&](bool nav) {
    GameObject* go = Instantiate(part, parent);
    if (!nav) go->GetComponent<NavMeshSurface>()->buildOnEnable = false;
    auto* rp = go->GetComponent<RoadPartScript>();
    rp->SetRoad();
    rp->SetEnemies();
    s.engine.Step(kFrame);
    return go;
  };
  bench::SideBySide sbs;
  for (auto _ : state) {
    GameObject* withNav = nullptr;
    GameObject* without = nullptr;
    sbs.Iteration(state, [&] { withNav = spawn(true); }, [&] { without = spawn(false); });
    Destroy(withNav);
    Destroy(without);
    s.engine.Step(kFrame);
  }
  sbs.Report(state);
}
BENCHMARK(BM_CarLevel_RoadPartSpawn)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
