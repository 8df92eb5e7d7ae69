#pragma once
// The progress record (static fields, read and written directly by the whole
// game) and the behaviour that owns its two save files in the data folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/Singleton.h"
#include "platform/core/Component.h"
#include "progress/PlayerData.h"

namespace mf {
class BackgroundWriter;
}
class PlayerDataEncoder;

class GameMaster : public Singleton<GameMaster, SingletonLifetime::Persistent> {
 public:
  static inline GameMaster* _Instance = nullptr;

  // --- the progress record -----------------------------------------------------
  static inline std::int32_t money = 0;
  static inline std::int32_t level = 1;
  static inline std::int32_t score = 0;
  static inline std::shared_ptr<std::vector<std::int32_t>> inHandGuns =
      std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{0, -1, -1});
  static inline std::int32_t currentGunNumber = 0;
  static inline std::int32_t currentFuelAmount = 0;
  static inline std::int32_t backPackFuelAmount = 0;
  static inline std::int32_t currentKill = 0;
  static inline std::int32_t healthLevel = 1;
  static inline std::int32_t capLevel = 1;
  static inline std::int32_t minigunCount = 0;
  static inline std::shared_ptr<GunUpgradeMap> gunUpgrades = std::make_shared<GunUpgradeMap>();
  static inline std::shared_ptr<std::vector<std::int32_t>> openPos = std::make_shared<std::vector<std::int32_t>>();
  static inline std::shared_ptr<FuelPileMap> fuelPilePos = std::make_shared<FuelPileMap>();
  static inline bool caveDone = false;
  static inline bool vibration = true;
  static inline bool sfx = true;
  static inline mf::DateTime lastSaveDate{};

  // Puts every record field back to its initial value (a fresh run in the
  // same process: tests, tools).
  static void ResetRecord();
  // The per-level fields back to their initial values, for a level completion
  // (the fuel in the back-pack is kept).
  static void ClearLevelFields();

  // --- instance fields -----------------------------------------------------------
  std::string fileName = "/Marrowfell.dat";
  std::string fileNameBackup = "/MarrowfellBackup.dat";
  bool saving = false;

  GameMaster();
  ~GameMaster() override;

  // The start-up sequence: picks the file the record is filled from. Its
  // reads and writes are synchronous.
  void Awake() override;
  // Logs the saves that failed in the background.
  void Update() override;
  // Waits for the save being written.
  void OnDestroy() override;

  bool IsFileExists(const std::string& _name) const;
  // Encodes the record now; the file is written, synced and renamed on a
  // background thread (after start-up). Only the newest pending save is kept.
  void Save();
  void SaveBackUp();
  void Load();
  void LoadBackUp();
  // Deletes both files (after dropping pending saves), clears _Instance and
  // removes the object: the next start is a first start.
  void RemoveFile();
  // Returns once every save made so far is on disk (or failed, logged).
  void WaitForSaves();
  // Record -> snapshot (the collections by reference; the snapshot's date is now).
  void Save(PlayerData& data) const;
  // Snapshot -> record (the snapshot's collections become the record's).
  void Load(const PlayerData& data);

  std::string PathOf(const std::string& name) const;

 private:
  // A clean load of the progress file, or false (missing, damaged).
  bool LoadProgress();
  // takeFuture: a backup dated more than a day ahead is taken too.
  void LoadBackUp(bool takeFuture);
  // stampNow: the file gets the current time, else the record's own date.
  void WriteTo(const std::string& name, bool stampNow);
  void LogFailedSaves();

  // The full path of a save file, kept while the folder and name stay.
  const std::filesystem::path& SavePathOf(const std::string& name);

  struct SavePath {
    std::string folder, name;
    std::filesystem::path path;
  };

  bool starting_ = false;
  std::unique_ptr<mf::BackgroundWriter> writer_;
  // Kept between the periodic saves, so that one allocates nothing.
  std::unique_ptr<PlayerDataEncoder> encoder_;
  PlayerData snapshot_;
  std::vector<std::uint8_t> bytes_;
  SavePath savePaths_[2];
  int swapHook_ = 0;
};

void RegisterGameMasterTypes();
