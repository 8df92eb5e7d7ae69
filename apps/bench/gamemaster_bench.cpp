// What GameMaster::Save() costs the game thread: the snapshot and its encoding
// (the write, sync and rename run on the background writer). Budget: 50 us.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "progress/GameMaster.h"

using namespace mf;
namespace fs = std::filesystem;

namespace {

struct SaveFixture {
  fs::path dir = fs::temp_directory_path() / "mf_bench_save";
  Engine engine;
  GameMaster* gm = nullptr;
  SaveFixture() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    Application::persistentDataPath = dir.string();
    GameMaster::ResetRecord();
    gm = engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
    GameMaster::money = 123456;
    GameMaster::level = 7;
    for (int g = 0; g < 10; ++g) (*GameMaster::gunUpgrades)[g] = GunData{g + 1, g % 2};
    for (int p = 0; p < 4; ++p) (*GameMaster::fuelPilePos)[p] = 100 - p * 10;
    *GameMaster::openPos = {1, 2, 3, 5, 8};
  }
  ~SaveFixture() { fs::remove_all(dir); }
};

void BM_GameMasterSave(benchmark::State& state) {
  SaveFixture f;
  for (auto _ : state) f.gm->Save();
  // Outside the timed loop: the writes are not the game thread's.
  f.gm->WaitForSaves();
}
BENCHMARK(BM_GameMasterSave)->Unit(benchmark::kMicrosecond);

}  // namespace
