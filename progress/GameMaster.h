#pragma once
// The progress record (static fields, read and written directly by the whole
// game) and the behaviour that owns its two save files in the data folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "progress/PlayerData.h"

class GameMaster : public mf::Behaviour {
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

  // --- instance fields -----------------------------------------------------------
  std::string fileName = "/Marrowfell.dat";
  std::string fileNameBackup = "/MarrowfellBackup.dat";
  bool saving = false;

  // The start-up sequence: picks the file the record is filled from.
  void Awake() override;
  void OnDestroy() override;

  bool IsFileExists(const std::string& _name) const;
  void Save();
  void SaveBackUp();
  void Load();
  void LoadBackUp();
  void RemoveFile();
  // Record -> snapshot (the collections by reference; the snapshot's date is now).
  void Save(PlayerData& data) const;
  // Snapshot -> record (the snapshot's collections become the record's).
  void Load(const PlayerData& data);

  std::string PathOf(const std::string& name) const;

 private:
  void WriteTo(const std::string& name);
};

void RegisterGameMasterTypes();
