/*
 * Starts GameMaster against real save files in a temporary folder, with the clock fixed, and
 * checks what it loads, writes and logs. The parameterised suite takes its situations from a
 * table: each entry describes the progress and backup files, the component is added to an engine,
 * and the entry's check looks at the result. The single tests below it cover saving, removal, a
 * second instance, the folder lock and several runs in a row. GameMaster's record is static and
 * outlives an engine, so the shared fixture resets it before each test, along with the data path
 * and the clock.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/app/DataFolder.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/NrbfWriter.h"
#include "platform/ui/MethodRegistry.h"
#include "progress/GameMaster.h"
#include "progress/PlayerDataCodec.h"
#include "progress/PlayerDataFile.h"

using namespace mf;
namespace fs = std::filesystem;

namespace {

// Dates in the cases are offsets from this value, so ages are exact. It must stay above kCases,
// whose initialisers use it: within one source file, such objects are initialised in order of
// definition.
const DateTime kNow = DateTime::FromCalendar({2026, 12, 20, 12, 0, 0, 0}, DateTimeKind::Local);

// The date is set explicitly because a new PlayerData takes its date from the clock, and kCases is
// built before any test has fixed that clock.
PlayerData Snapshot(int money, int level, DateTime saved) {
  PlayerData d;
  d.money = money;
  d.level = level;
  d.lastSaveDate = saved;
  return d;
}

// What stands at the backup's name when it is no readable file.
enum class Odd { None, Fifo, DanglingLink, LinkLoop };

// With no data and no damage flag the file is absent; a damage flag takes precedence over data.
struct Files {
  std::optional<PlayerData> progress;
  bool progressDamaged = false;
  std::optional<PlayerData> backup;
  bool backupDamaged = false;
  // Written after the ordinary files, so it needs an empty backup and no damage flag: making a
  // fifo or a link fails when the name is taken.
  Odd backupOdd = Odd::None;
  // The progress file's holders, as another writer may keep them.
  std::optional<std::vector<std::int32_t>> progressHolders;
};

// A temporary data folder, a fixed clock and a fresh record.
class DataFolderTest {
 protected:
  // The process id keeps test processes running side by side apart, and the tag separates cases.
  // Emptying the folder first removes what an aborted run with the same id may have left.
  void Prepare(const std::string& tag) {
    dir = fs::temp_directory_path() / ("mf_gm_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    Application::persistentDataPath = dir.string();
    DateTime::SetNowSource([] { return kNow; });
    GameMaster::ResetRecord();
  }
  // The clock source is global to the process, so the fixed one is dropped here. The data path
  // still names the removed folder until the next Prepare.
  void Cleanup() {
    DateTime::SetNowSource(nullptr);
    fs::remove_all(dir);
  }
  fs::path dir;
};

// The name serves as test name and folder tag, so it must be unique and hold just letters, digits
// and underscores, as GoogleTest asks. The check runs while the engine is still alive.
struct Case {
  const char* name;
  Files files;
  std::function<void(const fs::path& dir, const LogCapture& log)> check;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GameMasterStartup : public ::testing::TestWithParam<Case>, protected DataFolderTest {
 protected:
  void SetUp() override { Prepare(GetParam().name); }
  void TearDown() override { Cleanup(); }
  // Writes nothing when there is neither data nor damage, which is how a case gets a missing file.
  // An ASSERT in here leaves just this helper: the test body carries on after it.
  void Write(const char* name, const std::optional<PlayerData>& d, bool damaged,
             const std::optional<std::vector<std::int32_t>>& holders = std::nullopt) {
    fs::path p = dir / name;
    if (damaged) {
      // The temporary stream closes at the end of the statement, so the bytes are on disk before
      // startup. The last three are not printable ASCII: an exception line quoting them raw would
      // fail the escaping case.
      std::ofstream(p, std::ios::binary) << "not a save file \xff\xfe\x01";
    } else if (d && holders) {
      // Edits the serialised graph instead of the PlayerData. The array is an object of its own
      // that the root's member refers to by index, and its values and its length must be changed
      // together: {2, 0, 3, 1} needs lengths {4}.
      nrbf::Graph g = PlayerDataToGraph(*d);
      nrbf::Object& held = g.objects[std::get<nrbf::ObjectRef>(*g.Root().Member("inHandGuns")).index];
      held.values.assign(holders->begin(), holders->end());
      held.lengths = {static_cast<std::int32_t>(holders->size())};
      ASSERT_TRUE(WriteFileAtomically(p, nrbf::WriteGraph(g)));
    } else if (d) {
      ASSERT_TRUE(SavePlayerDataFile(p, *d));
    }
  }
  void WriteOdd(const char* name, Odd odd) {
    fs::path p = dir / name;
    if (odd == Odd::Fifo) {
      // Opening a fifo for reading normally blocks until a writer appears, so a startup that
      // simply opened the backup would hang here.
      ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    }
    // The target is never created: a check that follows the link reports nothing there, although
    // the name is taken.
    if (odd == Odd::DanglingLink) fs::create_symlink(dir / "nowhere.dat", p);
    // The link points at itself, so resolving it fails with a loop error and not with a missing
    // file.
    if (odd == Odd::LinkLoop) fs::create_symlink(p, p);
  }
};

PlayerData Read(const fs::path& p) { return LoadPlayerDataFile(p); }

// The capture begins after the files are written, so the log holds what startup said and not the
// setup.
TEST_P(GameMasterStartup, PicksTheRightFile) {
  const Case& c = GetParam();
  Write("MarrowfellBackup.dat", c.files.backup, c.files.backupDamaged);
  Write("Marrowfell.dat", c.files.progress, c.files.progressDamaged, c.files.progressHolders);
  WriteOdd("MarrowfellBackup.dat", c.files.backupOdd);
  LogCapture log;
  {
    Engine engine;
    // Loading and the first writes happen inside AddComponent: the checks read the record and the
    // files straight after it, without a Step.
    engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
    c.check(dir, log);
  }
  // The engine's end has destroyed the component, which must not leave the static pointer behind.
  EXPECT_EQ(GameMaster::_Instance, nullptr);
}

// Guns 1 to 3 get values that differ from a new gun's {1, 0}, so overwriting them would show: gun
// 1 is {2, 0}, gun 2 is {3, 1} and gun 3 is {4, 0}.
PlayerData GunsZeroToThree() {
  PlayerData d = Snapshot(50, 3, kNow.AddDays(-1));
  for (int g = 0; g <= 3; ++g) (*d.gunUpgrades)[g] = GunData{g + 1, g == 2 ? 1 : 0};
  return d;
}

void ExpectProgressKept(const fs::path& dir, const LogCapture&) {
  EXPECT_EQ(GameMaster::money, 59000);
  EXPECT_EQ(GameMaster::level, 61);
  EXPECT_EQ(Read(dir / "Marrowfell.dat").money, 59000);
  // symlink_status looks at the name itself, so a link left in place fails even if its target is a
  // file. Being an ASSERT, it also stops before Read could block on a fifo.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "MarrowfellBackup.dat")));
  PlayerData backup = Read(dir / "MarrowfellBackup.dat");
  EXPECT_EQ(backup.money, 59000);
  EXPECT_EQ(backup.lastSaveDate, kNow.AddDays(-1)) << "the record's date, not now";
}

// Files are given in field order: progress, its damage flag, backup, its damage flag, odd backup,
// holders. Fields left out at the end keep their defaults.
const Case kCases[] = {
    {"first_start",
     {},
     [](const fs::path& dir, const LogCapture&) {
       // With no files at all, startup writes the fresh record under both names.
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
       // Four guns came from the file and six were added, without touching the upgrades already
       // there.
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
       // rfind from position 0 matches at the start of the line, which is stricter than Contains.
       for (auto& l : log.Lines()) found |= l.rfind("========== Exception is : ", 0) == 0;
       EXPECT_TRUE(found) << log.Text();
       EXPECT_EQ(GameMaster::money, 700);
       EXPECT_EQ(GameMaster::level, 5);
       // The backup's record is written back as the progress file and stamped with the present
       // time, not with its old date.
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
       // The record's date ends ten days before now. The backup here, eleven days old, is older
       // than that and is refused; the three-day-old one in the case above is newer and is taken.
       EXPECT_EQ(GameMaster::lastSaveDate, kNow.AddDays(-10));
       EXPECT_THROW(Read(dir / "Marrowfell.dat"), std::exception) << "nothing is written until the next save";
     }},
    {"backup_newer_than_progress_wins",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, Snapshot(99, 7, kNow.AddDays(-1)), false},
     [](const fs::path& dir, const LogCapture&) {
       EXPECT_EQ(GameMaster::money, 99);
       EXPECT_EQ(GameMaster::level, 7);
       // The winner is also written over the older progress file.
       EXPECT_EQ(Read(dir / "Marrowfell.dat").money, 99);
     }},
    {"equal_dates_keep_progress",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, Snapshot(99, 7, kNow.AddDays(-2)), false},
     [](const fs::path&, const LogCapture&) {
       // A backup has to be strictly newer to win; a tie goes to the progress file.
       EXPECT_EQ(GameMaster::money, 10);
       EXPECT_EQ(GameMaster::level, 3);
     }},
    {"missing_progress_takes_backup",
     {std::nullopt, false, Snapshot(42, 9, kNow.AddDays(-30)), false},
     [](const fs::path& dir, const LogCapture&) {
       // The ten-day limit does not apply when the progress file is missing: a backup thirty days
       // old is taken.
       EXPECT_EQ(GameMaster::money, 42);
       EXPECT_EQ(Read(dir / "Marrowfell.dat").level, 9);
     }},
    {"unreadable_backup_is_no_backup",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, std::nullopt, true},
     [](const fs::path&, const LogCapture& log) {
       EXPECT_EQ(GameMaster::money, 10);
       EXPECT_TRUE(log.Contains("backup save can't be read"));
     }},
    // The backup is made from what was loaded, whatever stood at its name.
    {"progress_without_backup_is_kept", {Snapshot(59000, 61, kNow.AddDays(-1)), false}, ExpectProgressKept},
    {"progress_with_a_fifo_as_backup_is_kept",
     {Snapshot(59000, 61, kNow.AddDays(-1)), false, std::nullopt, false, Odd::Fifo}, ExpectProgressKept},
    {"progress_with_a_dangling_link_as_backup_is_kept",
     {Snapshot(59000, 61, kNow.AddDays(-1)), false, std::nullopt, false, Odd::DanglingLink}, ExpectProgressKept},
    {"progress_with_a_link_loop_as_backup_is_kept",
     {Snapshot(59000, 61, kNow.AddDays(-1)), false, std::nullopt, false, Odd::LinkLoop}, ExpectProgressKept},
    {"clean_start_refreshes_the_backup_with_the_records_date",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, Snapshot(5, 2, kNow.AddDays(-20)), false},
     [](const fs::path& dir, const LogCapture&) {
       // The old backup is replaced by the loaded record under that record's own date. Stamped
       // with now, it would be newer than the progress file it was made from.
       PlayerData backup = Read(dir / "MarrowfellBackup.dat");
       EXPECT_EQ(backup.money, 10);
       EXPECT_EQ(backup.lastSaveDate, kNow.AddDays(-2));
     }},
    {"future_backup_loses_to_a_clean_progress_file",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, Snapshot(99, 7, kNow.AddDays(5)), false},
     [](const fs::path& dir, const LogCapture& log) {
       // Five days ahead of the clock is too far and twelve hours, in the next case, is not. With
       // a damaged progress file even the backup five days ahead is taken.
       EXPECT_EQ(GameMaster::money, 10);
       EXPECT_TRUE(log.Contains("ahead of the clock")) << log.Text();
       EXPECT_EQ(Read(dir / "MarrowfellBackup.dat").lastSaveDate, kNow.AddDays(-2)) << "the future date is gone";
     }},
    {"backup_hours_ahead_still_wins",
     {Snapshot(10, 3, kNow.AddDays(-2)), false, Snapshot(99, 7, kNow.AddTicks(12 * 3600 * DateTime::TicksPerSecond)), false},
     [](const fs::path&, const LogCapture&) { EXPECT_EQ(GameMaster::money, 99); }},
    {"future_backup_is_taken_for_a_damaged_progress_file",
     {std::nullopt, true, Snapshot(99, 7, kNow.AddDays(5)), false},
     [](const fs::path&, const LogCapture&) { EXPECT_EQ(GameMaster::money, 99); }},
    {"damaged_text_is_escaped_in_the_log",
     {std::nullopt, true, std::nullopt, false},
     [](const fs::path&, const LogCapture& log) {
       for (auto& l : log.Lines()) {
         if (l.rfind("========== Exception is : ", 0) != 0) continue;
         // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative.
         for (unsigned char ch : l) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << l;
       }
       // Keeps the loop above from passing merely because no such line was logged.
       EXPECT_TRUE(log.Contains("========== Exception is : "));
     }},
    {"four_holders_are_read_as_three",
     {Snapshot(300, 4, kNow.AddDays(-1)), false, std::nullopt, false, Odd::None,
      std::vector<std::int32_t>{2, 0, 3, 1}},
     [](const fs::path&, const LogCapture& log) {
       EXPECT_EQ(GameMaster::money, 300);
       // The surplus fourth holder is dropped and the rest of the save survives; a wrong count is
       // not treated as damage.
       EXPECT_EQ(*GameMaster::inHandGuns, (std::vector<std::int32_t>{2, 0, 3}));
       EXPECT_TRUE(log.Contains("read as 3 holders")) << log.Text();
       EXPECT_FALSE(log.Contains("========== Exception is : "));
     }},
    {"two_holders_are_read_as_three",
     {Snapshot(300, 4, kNow.AddDays(-1)), false, std::nullopt, false, Odd::None, std::vector<std::int32_t>{2, 0}},
     [](const fs::path&, const LogCapture&) {
       EXPECT_EQ(GameMaster::money, 300);
       // The missing holder is filled with -1, the value the second and third have in a fresh
       // record.
       EXPECT_EQ(*GameMaster::inHandGuns, (std::vector<std::int32_t>{2, 0, -1}));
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
  // A date other than now, so that a Save which stamped the record as well as the snapshot would
  // be noticed.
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
  // A Ref turns false once its object is destroyed, where a plain pointer would dangle.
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
  // Set after startup, so loading used the normal name and just the save below meets the missing
  // folder.
  gm->fileName = "/no-such-folder/Marrowfell.dat";
  LogCapture log;
  gm->Save();
  // The write runs in the background, so its log line and the cleared flag can be relied on after
  // this wait.
  gm->WaitForSaves();
  EXPECT_TRUE(log.Contains("save failed")) << log.Text();
  EXPECT_FALSE(gm->saving);
}

// Saves go to a background writer; the newest one is what lands, and waiting
// (as a scene change and the exit do) finds it on disk.
TEST_F(GameMasterTest, SavesInPlayLandInOrderAndTheNewestWins) {
  Engine engine;
  auto* gm = engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
  // Saves are queued without waiting between them. Whether the earlier ones reach the disk is left
  // open; the last, 50 * 1000, must.
  for (int i = 1; i <= 50; ++i) {
    GameMaster::money = i * 1000;
    gm->Save();
  }
  gm->WaitForSaves();
  EXPECT_EQ(Read(dir / "Marrowfell.dat").money, 50000);
  GameMaster::money = 77;
  gm->Save();
  // No WaitForSaves here: destroying the object has to finish the pending write by itself.
  engine.DestroyImmediate(gm->gameObject());
  EXPECT_EQ(Read(dir / "Marrowfell.dat").money, 77) << "the object's end waits for the writer";
}

// Progress damaged after several runs: the progress as it stood at the start
// of the last clean run comes back.
TEST_F(GameMasterTest, DamageAfterSeveralRunsFallsBackToTheLastCleanStart) {
  ASSERT_TRUE(SavePlayerDataFile(dir / "Marrowfell.dat", Snapshot(100, 3, kNow.AddDays(-3))));
  ASSERT_TRUE(SavePlayerDataFile(dir / "MarrowfellBackup.dat", Snapshot(1, 1, kNow.AddDays(-30))));
  // Plays one session at its own hour: resets the record as a new process would, loads, changes
  // the money and saves. The engine's end on return waits for that save, so the next run finds it.
  const auto run = [&](int hours, int moneyInPlay) {
    DateTime::SetNowSource([hours] { return kNow.AddTicks(hours * 3600 * DateTime::TicksPerSecond); });
    GameMaster::ResetRecord();
    Engine engine;
    auto* gm = engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
    const int loaded = GameMaster::money;
    GameMaster::money = moneyInPlay;
    gm->Save();
    return loaded;
  };
  // The first run loads 100 and saves 500. The second loads 500, which becomes the backup, and
  // saves 900. With the progress file then torn, the third gets 500 back and the 900 is lost.
  EXPECT_EQ(run(0, 500), 100);
  EXPECT_EQ(run(1, 900), 500);
  std::ofstream(dir / "Marrowfell.dat", std::ios::binary | std::ios::trunc) << "torn";
  LogCapture log;
  EXPECT_EQ(run(2, 0), 500) << "the record at the start of the last clean run";
  EXPECT_TRUE(log.Contains("========== Exception is : "));
}

// The two sets of initial values, and what a level completion clears.
TEST_F(GameMasterTest, InitialValuesAndLevelCompletionFollowTheFieldRules) {
  EXPECT_EQ(GameMaster::level, 1);
  EXPECT_EQ(GameMaster::lastSaveDate, DateTime{});
  // The record and a new snapshot start differently: level 1 and an empty date against level 0 and
  // the present time.
  const PlayerData fresh;
  EXPECT_EQ(fresh.level, 0) << "a new snapshot starts at level 0";
  EXPECT_EQ(fresh.lastSaveDate, kNow);
  EXPECT_NE(fresh.inHandGuns, GameMaster::inHandGuns) << "its own collections";

  GameMaster::money = 5;
  GameMaster::level = 8;
  GameMaster::currentFuelAmount = 40;
  GameMaster::currentKill = 12;
  GameMaster::backPackFuelAmount = 30;
  *GameMaster::openPos = {1, 4};
  (*GameMaster::fuelPilePos)[2] = 60;
  GameMaster::caveDone = true;
  // Works on static fields, so no engine or component is needed. What belongs to the level is
  // cleared; money, level and the carried fuel stay.
  GameMaster::ClearLevelFields();
  EXPECT_EQ(GameMaster::currentFuelAmount, 0);
  EXPECT_EQ(GameMaster::currentKill, 0);
  EXPECT_TRUE(GameMaster::openPos->empty());
  EXPECT_TRUE(GameMaster::fuelPilePos->empty());
  EXPECT_FALSE(GameMaster::caveDone);
  EXPECT_EQ(GameMaster::backPackFuelAmount, 30) << "the tank is carried into the next level";
  EXPECT_EQ(GameMaster::money, 5);
  EXPECT_EQ(GameMaster::level, 8);
}

TEST_F(GameMasterTest, RemoveFileIsABoundMethodAndLeavesNoInstance) {
  RegisterGameMasterTypes();
  ASSERT_TRUE(MethodRegistry::Has("RemoveFile"));
  Engine engine;
  GameObject* go = engine.CreateGameObject("GameMaster");
  auto* gm = go->AddComponent<GameMaster>();
  GameMaster::money = 1234;
  gm->Save();  // pending when the files are removed: must not bring one back
  // Calls the method by its registered name, so it depends on the registration above.
  ASSERT_TRUE(MethodRegistry::Invoke(*go, "RemoveFile", nullptr));
  EXPECT_EQ(GameMaster::_Instance, nullptr) << "at once, so a save later in the frame finds none";
  engine.Step(0.01f);
  EXPECT_FALSE(fs::exists(dir / "Marrowfell.dat"));
  EXPECT_FALSE(fs::exists(dir / "MarrowfellBackup.dat"));
  EXPECT_EQ(GameMaster::money, 1234) << "the record in memory stays";
}

// A folder locked by another instance: this one reads the saves and plays,
// and writes nothing at all.
TEST_F(GameMasterTest, ASecondInstanceOnTheFolderPlaysWithoutSaving) {
  ASSERT_TRUE(SavePlayerDataFile(dir / "Marrowfell.dat", Snapshot(4000, 9, kNow.AddDays(-1))));
  // flock belongs to the open file description, so a separate open in the same process conflicts
  // just as another process would.
  const int other = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  LogCapture log;
  EXPECT_FALSE(LockDataFolder(dir.string()));
  EXPECT_TRUE(log.Contains("playing without saving")) << log.Text();
  {
    Engine engine;
    auto* gm = engine.CreateGameObject("GameMaster")->AddComponent<GameMaster>();
    EXPECT_EQ(GameMaster::money, 4000);
    GameMaster::money = 1;
    gm->Save();
  }
  // Startup would normally create this backup from the loaded progress, so its absence shows that
  // startup writes are held back too, not just Save.
  EXPECT_FALSE(fs::exists(dir / "MarrowfellBackup.dat"));
  EXPECT_EQ(Read(dir / "Marrowfell.dat").money, 4000);
  UnlockDataFolder();
  ::close(other);
  // Closing the other descriptor released its lock, so the folder can be taken now; it is given up
  // again for the tests that follow.
  EXPECT_TRUE(LockDataFolder(dir.string())) << "free again";
  UnlockDataFolder();
}

}  // namespace
