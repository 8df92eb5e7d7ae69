// Save files: what the codec adds to a crash-safe write, and what a load costs.
// Budgets: a save at most 1.3 times a bare crash-safe write of the same bytes
// (the median ratio of BM_SaveVersusBareWrite) and at most 0.5 ms; a decode at
// most 0.1 ms. The game thread's share of a save is in gamemaster_bench.cpp.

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

// Our save (encode, then the crash-safe write) and the bare crash-safe write of
// the same bytes, interleaved in one loop so disk noise falls on both alike;
// the side that goes first alternates. Each repetition reports its ratio, and
// the aggregates give the median of the repetitions.
void BM_SaveVersusBareWrite(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const SaveFolder folder;
    const PlayerData record = TypicalRecord();
    const std::vector<std::uint8_t> bytes = EncodePlayerData(record);
    const fs::path saved = folder.File("Marrowfell.dat");
    const fs::path bare = folder.File("Bare.dat");
    Clock::duration saveTime{}, bareTime{};
    bool saveFirst = true;
    const auto timeSave = [&] {
        const auto t0 = Clock::now();
        const bool ok = static_cast<bool>(SavePlayerDataFile(saved, record));
        saveTime += Clock::now() - t0;
        return ok;
    };
    const auto timeBare = [&] {
        const auto t0 = Clock::now();
        const bool ok = static_cast<bool>(mf::WriteFileAtomically(bare, bytes));
        bareTime += Clock::now() - t0;
        return ok;
    };
    for (auto _ : state) {
        const bool ok = saveFirst ? timeSave() && timeBare() : timeBare() && timeSave();
        saveFirst = !saveFirst;
        if (!ok)
            state.SkipWithError("write failed");
    }
    const double n = static_cast<double>(state.iterations());
    const double saveUs = std::chrono::duration<double, std::micro>(saveTime).count() / n;
    const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / n;
    state.counters["save_us"] = saveUs;
    state.counters["bare_write_us"] = bareUs;
    state.counters["ratio"] = saveUs / bareUs;
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveVersusBareWrite)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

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
