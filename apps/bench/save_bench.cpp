// Save files: what the codec adds to a crash-safe write, and what a load costs.
// Budgets: a save at most 1.3 times a bare crash-safe write of the same bytes
// and at most 0.5 ms; a decode at most 0.1 ms.

#include <chrono>
#include <filesystem>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/storage/AtomicFile.h"
#include "progress/PlayerDataCodec.h"
#include "progress/PlayerDataFile.h"

namespace {

namespace fs = std::filesystem;

// A record of a player some levels in: 10 guns, 4 fuel piles, 5 opened crates.
PlayerData TypicalRecord()
{
    PlayerData d;
    d.money = 48'250;
    d.level = 23;
    d.score = 0;
    d.currentFuelAmount = 60;
    d.currentKill = 17;
    *d.inHandGuns = {3, 1, -1};
    d.currentGunNumber = 3;
    d.backPackFuelAmount = 25;
    d.healthLevel = 6;
    d.capLevel = 5;
    d.minigunCount = 4;
    for (int gun = 0; gun < 10; ++gun)
        (*d.gunUpgrades)[gun] = GunData{1 + gun % 4, gun % 2};
    *d.fuelPilePos = {{0, 100}, {1, 35}, {2, 0}, {3, 80}};
    *d.openPos = {2, 4, 5, 9, 11};
    return d;
}

class SaveFolder {
public:
    SaveFolder() : dir_(fs::temp_directory_path() / ("mf_save_bench_" + std::to_string(::getpid())))
    {
        fs::create_directories(dir_);
    }
    ~SaveFolder() { fs::remove_all(dir_); }
    fs::path File(const char* name) const { return dir_ / name; }

private:
    fs::path dir_;
};

void BM_SaveEncodeAndCrashSafeWrite(benchmark::State& state)
{
    const SaveFolder folder;
    const PlayerData record = TypicalRecord();
    const fs::path path = folder.File("Marrowfell.dat");
    for (auto _ : state)
        if (!SavePlayerDataFile(path, record))
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveEncodeAndCrashSafeWrite)->Unit(benchmark::kMicrosecond);

void BM_SaveBareCrashSafeWrite(benchmark::State& state)
{
    const SaveFolder folder;
    const std::vector<std::uint8_t> bytes = EncodePlayerData(TypicalRecord());
    const fs::path path = folder.File("Marrowfell.dat");
    for (auto _ : state)
        if (!mf::WriteFileAtomically(path, bytes))
            state.SkipWithError("write failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SaveBareCrashSafeWrite)->Unit(benchmark::kMicrosecond);

// Both in one loop, alternating, so disk noise falls on both alike; the
// counters give each per save and their ratio.
void BM_SaveVersusBareWrite(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const SaveFolder folder;
    const PlayerData record = TypicalRecord();
    const std::vector<std::uint8_t> bytes = EncodePlayerData(record);
    const fs::path saved = folder.File("Marrowfell.dat");
    const fs::path bare = folder.File("Bare.dat");
    Clock::duration saveTime{}, bareTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool a = static_cast<bool>(SavePlayerDataFile(saved, record));
        const auto t1 = Clock::now();
        const bool b = static_cast<bool>(mf::WriteFileAtomically(bare, bytes));
        const auto t2 = Clock::now();
        if (!a || !b)
            state.SkipWithError("write failed");
        saveTime += t1 - t0;
        bareTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double saveUs = std::chrono::duration<double, std::micro>(saveTime).count() / n;
    const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / n;
    state.counters["save_us"] = saveUs;
    state.counters["bare_write_us"] = bareUs;
    state.counters["ratio"] = saveUs / bareUs;
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveVersusBareWrite)->Unit(benchmark::kMicrosecond);

void BM_SaveEncodeOnly(benchmark::State& state)
{
    const PlayerData record = TypicalRecord();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        EncodePlayerData(record, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SaveEncodeOnly)->Unit(benchmark::kMicrosecond);

void BM_SaveDecode(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = EncodePlayerData(TypicalRecord());
    for (auto _ : state) {
        PlayerData data = DecodePlayerData(bytes);
        benchmark::DoNotOptimize(data.money);
    }
}
BENCHMARK(BM_SaveDecode)->Unit(benchmark::kMicrosecond);

} // namespace
