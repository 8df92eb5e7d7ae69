#include "progress/GameMaster.h"

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "progress/PlayerDataFile.h"

using namespace mf;

void GameMaster::ResetRecord() {
  money = 0;
  level = 1;
  score = 0;
  inHandGuns = std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{0, -1, -1});
  currentGunNumber = 0;
  currentFuelAmount = 0;
  backPackFuelAmount = 0;
  currentKill = 0;
  healthLevel = 1;
  capLevel = 1;
  minigunCount = 0;
  gunUpgrades = std::make_shared<GunUpgradeMap>();
  openPos = std::make_shared<std::vector<std::int32_t>>();
  fuelPilePos = std::make_shared<FuelPileMap>();
  caveDone = false;
  vibration = true;
  sfx = true;
  lastSaveDate = DateTime{};
}

void GameMaster::Awake() {
  if (!_Instance) {
    _Instance = this;
    DontDestroyOnLoad(gameObject());
  } else if (_Instance != this) {
    Destroy(gameObject());
    return;
  }
  if (IsFileExists(fileNameBackup) && !IsFileExists(fileName)) LoadBackUp();
  else if (!IsFileExists(fileName)) Save();
  if (!IsFileExists(fileNameBackup)) SaveBackUp();
  Load();
  LoadBackUp();
  if (!gunUpgrades) gunUpgrades = std::make_shared<GunUpgradeMap>();
  if (!fuelPilePos) fuelPilePos = std::make_shared<FuelPileMap>();
  if (gunUpgrades->size() <= 9)
    for (std::int32_t key = 0; key <= 9; ++key)
      if (!gunUpgrades->count(key)) (*gunUpgrades)[key] = GunData{};
}

void GameMaster::OnDestroy() {
  if (_Instance == this) _Instance = nullptr;
}

std::string GameMaster::PathOf(const std::string& name) const { return Application::persistentDataPath + name; }

bool GameMaster::IsFileExists(const std::string& _name) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(_name), ec);
}

void GameMaster::WriteTo(const std::string& name) {
  if (saving) return;
  saving = true;
  PlayerData data;
  Save(data);
  // A failed write keeps the previous file whole; the game goes on.
  if (WriteResult r = SavePlayerDataFile(PathOf(name), data); !r) Log::ErrorF("save failed: ", r.error);
  saving = false;
}

void GameMaster::Save() { WriteTo(fileName); }
void GameMaster::SaveBackUp() { WriteTo(fileNameBackup); }

void GameMaster::Load() {
  if (!IsFileExists(fileName)) return;
  try {
    Load(LoadPlayerDataFile(PathOf(fileName)));
  } catch (const std::exception& e) {
    // The line must start with this text (support scripts look for it): no level prefix.
    Log::Info(std::string("========== Exception is : ") + e.what());
    lastSaveDate = DateTime::Now().AddDays(-10);
    LoadBackUp();
  }
}

void GameMaster::LoadBackUp() {
  if (!IsFileExists(fileNameBackup)) return;
  PlayerData data;
  try {
    data = LoadPlayerDataFile(PathOf(fileNameBackup));
  } catch (const std::exception& e) {
    // An unreadable backup is no backup; the game goes on with what it has.
    Log::ErrorF("the backup save can't be read and is ignored: ", e.what());
    return;
  }
  if (lastSaveDate < data.lastSaveDate) {
    Load(data);
    Save();
  }
}

void GameMaster::RemoveFile() {
  std::error_code ec;
  if (IsFileExists(fileName)) std::filesystem::remove(PathOf(fileName), ec);
  if (IsFileExists(fileNameBackup)) std::filesystem::remove(PathOf(fileNameBackup), ec);
  Destroy(gameObject());
}

void GameMaster::Save(PlayerData& data) const {
  data.money = money;
  data.level = level;
  data.score = score;
  data.currentFuelAmount = currentFuelAmount;
  data.currentKill = currentKill;
  data.inHandGuns = inHandGuns;
  data.currentGunNumber = currentGunNumber;
  data.backPackFuelAmount = backPackFuelAmount;
  data.healthLevel = healthLevel;
  data.capLevel = capLevel;
  data.minigunCount = minigunCount;
  data.gunUpgrades = gunUpgrades;
  data.openPos = openPos;
  data.fuelPilePos = fuelPilePos;
  data.caveDone = caveDone;
  data.vibration = vibration;
  data.sfx = sfx;
  data.lastSaveDate = DateTime::Now();
}

void GameMaster::Load(const PlayerData& data) {
  money = data.money;
  level = data.level;
  score = data.score;
  currentFuelAmount = data.currentFuelAmount;
  currentKill = data.currentKill;
  inHandGuns = data.inHandGuns;
  currentGunNumber = data.currentGunNumber;
  backPackFuelAmount = data.backPackFuelAmount;
  healthLevel = data.healthLevel;
  capLevel = data.capLevel;
  minigunCount = data.minigunCount;
  gunUpgrades = data.gunUpgrades;
  openPos = data.openPos;
  fuelPilePos = data.fuelPilePos;
  caveDone = data.caveDone;
  vibration = data.vibration;
  sfx = data.sfx;
  lastSaveDate = data.lastSaveDate;
}

void RegisterGameMasterTypes() {
  TypeRegistry::Instance()
      .Component<GameMaster>("GameMaster")
      .Field("fileName", &GameMaster::fileName)
      .Field("fileNameBackup", &GameMaster::fileNameBackup);
}
