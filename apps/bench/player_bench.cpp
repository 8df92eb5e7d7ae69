// One frame of the player's work: the reach sphere's trigger pairs, targeting,
// firing on the shared timer, the held finger's walking and the aim pose, with
// 60 zombies inside the sphere, some of them leaving and coming back every
// frame, timed beside the same frame of a second world with no zombies.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "apps/bench/side_by_side.h"
#include "levels/LevelController.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "game/GameTypes.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace {

constexpr float kFrame = 1.f / 60;
constexpr int kZombies = 60;

const ContentDatabase& Content() {
  static std::unique_ptr<ContentDatabase> db = [] {
    RegisterPlatformTypes();
    RegisterGameTypes();
    auto loaded = ContentDatabase::LoadAll();
    if (!loaded) Log::Error(loaded.error);
    return std::move(loaded.database);
  }();
  return *db;
}

TemplateRef Find(const char* name) {
  TemplateRef r;
  r.name = name;
  r.ptr = Content().FindTemplate(name);
  return r;
}

// The game's character with the rifle, walking on a held finger.
struct PlayerFrame {
  PlayerFrame(int zombies, int crossing) : engine(EngineConfig{.seed = 2}), crossing(crossing) {
    GameMaster::ResetRecord();
    gc = engine.CreateGameObject("GameController")->AddComponent<GameController>();
    gc->guns.resize(1);
    gc->guns[0].gunPrefab = {Find("Rifle")};
    GameObject* lcObj = engine.CreateGameObject("LevelController");
    lcObj->SetActive(false);
    lc = lcObj->AddComponent<LevelController>();
    GameObject* fx = engine.CreateGameObject("Effects");
    auto* pm = fx->AddComponent<ParticleManager>();
    for (int i = 0; i < 12; ++i) {
      GameObject* b = engine.CreateGameObject("Bullet", fx->transform());
      b->SetActive(false);
      b->AddComponent<BulletScript>()->bullet = engine.CreateGameObject("Tracer", b->transform())->transform();
      pm->bullets.emplace_back(b);
    }
    player = Instantiate(Find("Player"))->GetComponent<PlayerController>();
    for (int i = 0; i < zombies; ++i) {
      GameObject* z = engine.CreateGameObject("Zombie");
      z->tag = "enemy";
      z->AddComponent<CapsuleCollider>()->radius = 0.3f;
      auto* e = z->AddComponent<EnemyScript>();
      e->enabled(false);  // stands; only its members and GetHit are the player's business
      e->maxHealth = e->health = 1 << 30;
      this->zombies.push_back(z->transform());
    }
    Place(0);
    auto& input = engine.GetSystem<InputSystem>();
    input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, {270, 200}});
    input.Enqueue({InputEvent::Type::FingerMove, KeyCode::None, 0, {275, 206}});  // a slow walk
    for (int i = 0; i < 30; ++i) Frame();
  }
  ~PlayerFrame() { LevelController::_instance = nullptr; }

  // Zombies on a 0.8 m grid around the character, 1 to 3.6 m away (inside
  // the rifle's 4 m, not overlapping each other). Each frame the `crossing`
  // zombies sent off last frame come back and as many others go off.
  bool Off(size_t i, int f) const {
    if (crossing == 0 || f <= 0) return false;
    const int n = static_cast<int>(zombies.size());
    return ((static_cast<int>(i) - f * crossing) % n + n) % n < crossing;
  }
  void Place(int f) {
    if (spots.empty())
      for (int x = -5; x <= 5; ++x)
        for (int z = -5; z <= 5; ++z) {
          Vector3 p(static_cast<float>(x) * 0.8f, 0, static_cast<float>(z) * 0.8f);
          float r = glm::length(p);
          if (r >= 1 && r <= 3.6f && spots.size() < zombies.size()) spots.push_back(p);
        }
    const Vector3 at = player->transform()->position();
    for (size_t i = 0; i < zombies.size(); ++i) {
      bool off = Off(i, f);
      if (f == 0 || off || Off(i, f - 1)) zombies[i]->position(at + (off ? spots[i] * 10.f : spots[i]));
    }
  }
  void Frame() {
    LevelController::_instance = lc;
    GameController::_instance = gc;
    if (!zombies.empty()) Place(++frame);
    engine.Step(kFrame);
  }

  Engine engine;
  GameController* gc = nullptr;
  LevelController* lc = nullptr;
  PlayerController* player = nullptr;
  std::vector<Transform*> zombies;
  std::vector<Vector3> spots;
  int crossing = 0;  // zombies leaving (and as many coming back) each frame
  int frame = 0;
};

// The budget: 20 µs a frame. bare_ms is the same frame with no zombies; the
// argument is how many zombies leave the reach, and as many come back, each frame.
void BM_PlayerFrame_60ZombiesInReach(benchmark::State& state) {
  Log::SetEcho(false);
  PlayerFrame busy(kZombies, static_cast<int>(state.range(0)));
  PlayerFrame quiet(0, 0);
  bench::SideBySide timer;
  size_t inReach = 0;
  for (auto _ : state) {
    timer.Iteration(state, [&] { busy.Frame(); }, [&] { quiet.Frame(); });
    inReach += busy.player->enemies.size();
  }
  timer.Report(state);
  state.counters["zombies_in_reach"] = static_cast<double>(inReach) / static_cast<double>(timer.iterations());
  state.counters["target_held"] = busy.player->currentEnemy ? 1 : 0;
}
BENCHMARK(BM_PlayerFrame_60ZombiesInReach)
    ->ArgName("crossing")
    ->Arg(0)
    ->Arg(1)
    ->Arg(6)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace
