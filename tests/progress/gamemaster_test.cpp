#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "progress/GameMaster.h"
#include "progress/PlayerDataFile.h"

using namespace mf;
namespace fs = std::filesystem;

namespace {

const DateTime kNow = DateTime::FromCalendar({2026, 12, 20, 12, 0, 0, 0}, DateTimeKind::Local);

PlayerData Snapshot(int money, int level, DateTime saved) {
  PlayerData d;
  d.money = money;
  d.level = level;
  d.lastSaveDate = saved;
  return d;
}

struct Files {
  std::optional<PlayerData> progress;
  bool progressDamaged = false;
  std::optional<PlayerData> backup;
  bool backupDamaged = false;
};

// A temporary data folder, a fixed clock and a fresh record.
class DataFolderTest {
 protected:
  void Prepare(const std::string& tag) {
    dir = fs::temp_directory_path() / ("mf_gm_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    Application::persistentDataPath = dir.string();
    DateTime::SetNowSource([] { return kNow; });
    GameMaster::ResetRecord();
  }
  void Cleanup() {
    DateTime::SetNowSource(nullptr);
    fs::remove_all(dir);
  }
  fs::path dir;
};

struct Case {
  const char* name;
  Files files;
  std::function<void(const fs::path& dir, const LogCapture& log)> check;
};

class GameMasterStartup : public ::testing::TestWithParam<Case>, protected DataFolderTest {
 protected:
  void SetUp() override { Prepare(GetParam().name); }
  void TearDown() override { Cleanup(); }
  void Write(const char* name, const std::optional<PlayerData>& d, bool damaged) {
    fs::path p = dir / name;
    if (damaged) {
      std::ofstream(p, std::ios::binary) << "not a save file";
    } else if (d) {
      ASSERT_TRUE(SavePlayerDataFile(p, *d));
    }
  }
};

PlayerData Read(const fs::path& p) { return LoadPlayerDataFile(p); }

TEST_P(GameMasterStartup, PicksTheRightFile) {
  const Case& c = GetParam();
  Write("Marrowfell.dat", c.files.progress, c.files.progressDamaged);
  Write("MarrowfellBackup.dat", c.files.backup, c.files.backupDamaged);
  LogCapture log;
  {
    Engine engine;
    engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
    c.check(dir, log);
  }
  EXPECT_EQ(GameMaster::_Instance, nullptr);
}

PlayerData GunsZeroToThree() {
  PlayerData d = Snapshot(50, 3, kNow.AddDays(-1));
  for (int g = 0; g <= 3; ++g) (*d.gunUpgrades)[g] = GunData{g + 1, g == 2 ? 1 : 0};
  return d;
}

const Case kCases[] = {
    {"first_start",
     {},
     [](const fs::path& dir, const LogCapture&) {
       for (const char* f : {"Marrowfell.dat", "MarrowfellBackup.dat"}) {
         PlayerData d = Read(dir / f);
         EXPECT_EQ(d.level, 1) << f;
         EXPECT_EQ(d.money, 0);
         EXPECT_EQ(*d.inHandGuns, (std::vector<int32_t>{0, -1, -1}));
         EXPECT_EQ(d.healthLevel, 1);
         EXPECT_EQ(d.capLevel, 1);
         EXPECT_TRUE(d.vibration && d.sfx);
       }
       ASSERT_EQ(GameMaster::gunUpgrades->size(), 10u);
       for (auto& [k, g] : *GameMaster::gunUpgrades) EXPECT_EQ(g, (GunData{1, 0})) << k;
     }},
    {"guns_zero_to_three_gain_four_to_nine",
     {GunsZeroToThree(), false, GunsZeroToThree(), false},
     [](const fs::path&, const LogCapture&) {
       ASSERT_EQ(GameMaster::gunUpgrades->size(), 10u);
       EXPECT_EQ(GameMaster::gunUpgrades->at(1), (GunData{2, 0}));
       EXPECT_EQ(GameMaster::gunUpgrades->at(2), (GunData{3, 1}));
       for (int k = 4; k <= 9; ++k) EXPECT_EQ(GameMaster::gunUpgrades->at(k), (GunData{1, 0}));
       EXPECT_EQ(GameMaster::money, 50);
     }},
    {"damaged_with_backup_three_days_old",
     {std::nullopt, true, Snapshot(700, 5, kNow.AddDays(-3)), false},
     [](const fs::path& dir, const LogCapture& log) {
       ASSERT_FALSE(log.Lines().empty());
       bool found = false;
       for (auto& l : log.Lines()) found |= l.rfind("========== Exception is : ", 0) == 0;
       EXPECT_TRUE(found) << log.Text();
       EXPECT_EQ(GameMaster::money, 700);
       EXPECT_EQ(GameMaster::level, 5);
       PlayerData rewritten = Read(dir / "Marrowfell.dat");
       EXPECT_EQ(rewritten.money, 700);
       EXPECT_EQ(rewritten.lastSaveDate, kNow);
     }},
    {"damaged_with_backup_eleven_days_old",
     {std::nullopt, true, Snapshot(700, 5, kNow.AddDays(-11)), false},
     [](const fs::path& dir, const LogCapture& log) {
       EXPECT_TRUE(log.Contains("========== Exception is : "));
       EXPECT_EQ(GameMaster::money, 0);
       EXPECT_EQ(GameMaster::level, 1);
       EXPECT_EQ(GameMaster::lastSaveDate, kNow.AddDays(-10));
       EXPECT_THROW(Read(dir / "Marrowfell.dat"), std::exception) << "nothing is written until the next save";
     }},
    {"backup_newer_than_progress_wins",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, Snapshot(99, 7, kNow.AddDays(-1)), false},
     [](const fs::path& dir, const LogCapture&) {
       EXPECT_EQ(GameMaster::money, 99);
       EXPECT_EQ(GameMaster::level, 7);
       EXPECT_EQ(Read(dir / "Marrowfell.dat").money, 99);
     }},
    {"equal_dates_keep_progress",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, Snapshot(99, 7, kNow.AddDays(-2)), false},
     [](const fs::path&, const LogCapture&) {
       EXPECT_EQ(GameMaster::money, 10);
       EXPECT_EQ(GameMaster::level, 3);
     }},
    {"missing_progress_takes_backup",
     {std::nullopt, false, Snapshot(42, 9, kNow.AddDays(-30)), false},
     [](const fs::path& dir, const LogCapture&) {
       EXPECT_EQ(GameMaster::money, 42);
       EXPECT_EQ(Read(dir / "Marrowfell.dat").level, 9);
     }},
    {"unreadable_backup_is_no_backup",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, std::nullopt, true},
     [](const fs::path&, const LogCapture& log) {
       EXPECT_EQ(GameMaster::money, 10);
       EXPECT_TRUE(log.Contains("backup save can't be read"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, GameMasterStartup, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class GameMasterTest : public ::testing::Test, protected DataFolderTest {
 protected:
  void SetUp() override { Prepare("single"); }
  void TearDown() override { Cleanup(); }
};

TEST_F(GameMasterTest, SnapshotsShareCollectionsAndOnlyTheSnapshotGetsTheDate) {
  Engine engine;
  auto* gm = engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
  GameMaster::lastSaveDate = kNow.AddDays(-5);
  PlayerData snap;
  gm->Save(snap);
  EXPECT_EQ(snap.gunUpgrades, GameMaster::gunUpgrades) << "the same map, not a copy";
  EXPECT_EQ(snap.lastSaveDate, kNow);
  EXPECT_EQ(GameMaster::lastSaveDate, kNow.AddDays(-5));

  PlayerData other;
  other.money = 5;
  gm->Load(other);
  EXPECT_EQ(GameMaster::openPos, other.openPos) << "the snapshot's collections become the record's";
  EXPECT_EQ(GameMaster::lastSaveDate, other.lastSaveDate);
}

TEST_F(GameMasterTest, ASecondInstanceRemovesItselfAndRemoveFileDeletesBoth) {
  Engine engine;
  auto* gm = engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
  Ref<GameObject> second = engine.CreateGameObject("Again");
  second->AddComponent<GameMaster>();
  engine.Step(0.01f);
  EXPECT_FALSE(second);
  EXPECT_EQ(GameMaster::_Instance, gm);
  GameMaster::money = 1234;
  gm->RemoveFile();
  engine.Step(0.01f);
  EXPECT_FALSE(fs::exists(dir / "Marrowfell.dat"));
  EXPECT_FALSE(fs::exists(dir / "MarrowfellBackup.dat"));
  EXPECT_EQ(GameMaster::money, 1234) << "the record in memory stays";
}

TEST_F(GameMasterTest, AFailedWriteIsLoggedAndTheGameGoesOn) {
  Engine engine;
  auto* gm = engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
  gm->fileName = "/no-such-folder/Marrowfell.dat";
  LogCapture log;
  gm->Save();
  EXPECT_TRUE(log.Contains("save failed"));
  EXPECT_FALSE(gm->saving);
}

}  // namespace
