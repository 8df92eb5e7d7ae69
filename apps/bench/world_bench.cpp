// A village frame of zombies without rendering: the game's own zombie
// templates on a crowd, chasing a character that walks a circle, and in the
// second case a few corpses settling as ragdolls at any time. The stress
// case is the same with 1 000 zombies.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "player/GunScript.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "game/GameTypes.h"
#include "world/EnemyScript.h"

namespace {

using namespace mf;

constexpr float kFrame = 1.0f / 60;

struct ZombieVillage {
  std::unique_ptr<ContentDatabase> db;
  Engine engine{EngineConfig{.seed = 3}};
  LevelScript* level = nullptr;
  GameObject* player = nullptr;
  TemplateRef walker;
  int frame = 0;

  explicit ZombieVillage(int zombies) {
    Log::SetEcho(false);
    RegisterPlatformTypes();
    RegisterGameTypes();
    GameMaster::ResetRecord();
    GameMaster::level = 3;
    db = ContentDatabase::Load(ContentDatabase::DefaultFolder());
    walker.name = "Walker";
    walker.ptr = db->FindTemplate("Walker");

    engine.CreateGameObject("GameController")->AddComponent<GameController>()->enabled(false);
    GameObject* lcObject = engine.CreateGameObject("LevelController");
    auto* lc = lcObject->AddComponent<LevelController>();
    lc->enabled(false);
    GameObject* village = engine.CreateGameObject("Village", lcObject->transform());
    level = village->AddComponent<LevelScript>();
    GameObject* ground = engine.CreateGameObject("Ground", village->transform());
    ground->transform()->position({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {120, 1, 120};
    for (int i = 0; i < 12; ++i) {
      GameObject* house = engine.CreateGameObject("House", village->transform());
      house->transform()->position({float(i % 4) * 24 - 36, 1.5f, float(i / 4) * 30 - 30 + 45});
      house->AddComponent<BoxCollider>()->size = {6, 3, 6};
    }
    auto* surface = village->AddComponent<NavMeshSurface>();
    surface->maxAgents = zombies + 16;
    surface->BuildNavMesh();

    player = engine.CreateGameObject("Player", village->transform());
    player->tag = "Player";
    auto* pc = player->AddComponent<PlayerController>();
    auto* gun = engine.CreateGameObject("Gun", player->transform())->AddComponent<GunScript>();
    gun->infos.range = 60;  // everyone chases
    pc->currentGun.push_back(gun);
    lc->currentLevel = level;
    lc->currentPlayer = pc;

    for (int i = 0; i < zombies; ++i) Spawn();
    for (int i = 0; i < 10; ++i) Step();
  }

  // Share of the living zombies walking, to show the frame is a chase.
  double Walking() const {
    int all = 0, walking = 0;
    for (auto& z : level->enemyPool)
      if (z) {
        ++all;
        auto* e = z->GetComponent<EnemyScript>();
        walking += e->agent && glm::length(e->agent->velocity()) > 0.3f;
      }
    return all ? double(walking) / all : 0;
  }

  void Spawn() {
    Vector2 p = Random::insideUnitCircle() * 40.0f;
    GameObject* z = Instantiate(walker, {p.x, 0, p.y}, Quaternion{1, 0, 0, 0}, level->transform());
    level->enemyPool.emplace_back(z);
  }

  void Step() {
    float a = float(frame++) * kFrame * 0.3f;
    player->transform()->position({std::cos(a) * 8, 0, std::sin(a) * 8});
    for (auto& z : level->enemyPool)
      if (z) z->GetComponent<EnemyScript>()->SetPlayer(player->transform());
    engine.Step(kFrame);
  }

  // One zombie killed by a hard shot every half second: about six ragdolls settle at any time.
  void KillNowAndThen() {
    if (frame % 30 != 0 || level->enemyPool.empty()) return;
    Ref<GameObject> z = level->enemyPool.front();
    if (z) z->GetComponent<EnemyScript>()->HitByCar({1, 0, 0}, 1.2f);
    level->enemyPool.erase(level->enemyPool.begin());
    Spawn();
  }
};

void BM_Village_ZombiesChasing(benchmark::State& state) {
  ZombieVillage v(int(state.range(0)));
  for (auto _ : state) v.Step();
  state.counters["zombies"] = double(state.range(0));
  state.counters["walking"] = v.Walking();
}
BENCHMARK(BM_Village_ZombiesChasing)->Arg(60)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Village_ZombiesChasingAndRagdollsSettling(benchmark::State& state) {
  ZombieVillage v(int(state.range(0)));
  for (auto _ : state) {
    v.KillNowAndThen();
    v.Step();
  }
  state.counters["zombies"] = double(state.range(0));
  state.counters["walking"] = v.Walking();
}
BENCHMARK(BM_Village_ZombiesChasingAndRagdollsSettling)->Arg(60)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
