#include "progress/GameMaster.h"

#include <filesystem>

#include "platform/app/DataFolder.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/storage/BackgroundWriter.h"
#include "platform/ui/MethodRegistry.h"
#include "progress/PlayerDataCodec.h"
#include "progress/PlayerDataFields.h"
#include "progress/PlayerDataFile.h"

using namespace mf;

namespace {

// Error texts can carry bytes of a damaged file: keep valid UTF-8, show the
// rest (and control bytes) as \xNN so the log stays one readable line.
std::string EscapeForLog(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned char b) {
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
  };
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7f) {
      escape(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Length and bounds of a well-formed sequence (no overlongs, no surrogates).
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) n = 2;
    else if (b >= 0xe0 && b <= 0xef) n = 3, lo = b == 0xe0 ? 0xa0 : 0x80, hi = b == 0xed ? 0x9f : 0xbf;
    else if (b >= 0xf0 && b <= 0xf4) n = 4, lo = b == 0xf0 ? 0x90 : 0x80, hi = b == 0xf4 ? 0x8f : 0xbf;
    bool valid = n > 0 && i + n <= text.size();
    for (size_t k = 1; valid && k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      valid = k == 1 ? c >= lo && c <= hi : c >= 0x80 && c <= 0xbf;
    }
    if (!valid) {
      escape(b);
      ++i;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

// A clock that was ahead once must not keep winning: after a clean load, a
// backup dated further ahead than this is not taken.
constexpr int kBackupFutureDays = 1;

}  // namespace


GameMaster::GameMaster() = default;
GameMaster::~GameMaster() = default;

void GameMaster::ResetRecord() {
  ForEachRecordField([](const auto& field) { *field.record = FreshValue(field.recordInitial); });
}

void GameMaster::ClearLevelFields() {
  ForEachRecordField([](const auto& field) {
    if (field.perLevel) *field.record = FreshValue(field.recordInitial);
  });
}

void GameMaster::Awake() {
  if (!Claim()) return;
  if (Engine* engine = Engine::Current())
    if (auto* scenes = engine->FindSystem<SceneManager>())
      swapHook_ = scenes->AddBeforeSwap([this] { WaitForSaves(); });

  starting_ = true;
  if (DataFolderWritable()) {
    RemoveLeftoverTemps(PathOf(fileName));
    RemoveLeftoverTemps(PathOf(fileNameBackup));
  }
  if (IsFileExists(fileNameBackup) && !IsFileExists(fileName)) LoadBackUp();
  else if (!IsFileExists(fileName)) Save();
  const bool clean = LoadProgress();
  LoadBackUp(!clean);
  // The backup is made from what was loaded, never before it: a backup
  // written first from the initial record would be newer and win. After a
  // clean load it is refreshed, so a damaged file later falls back to the
  // progress of this start, not the first one.
  if (clean || !IsFileExists(fileNameBackup)) WriteTo(fileNameBackup, false);
  starting_ = false;

  if (!gunUpgrades) gunUpgrades = std::make_shared<GunUpgradeMap>();
  if (!fuelPilePos) fuelPilePos = std::make_shared<FuelPileMap>();
  if (gunUpgrades->size() <= 9)
    for (std::int32_t key = 0; key <= 9; ++key)
      if (!gunUpgrades->count(key)) (*gunUpgrades)[key] = GunData{};
}

void GameMaster::Update() { LogFailedSaves(); }

void GameMaster::OnDestroy() {
  WaitForSaves();
  if (swapHook_)
    if (Engine* engine = Engine::Current())
      if (auto* scenes = engine->FindSystem<SceneManager>()) scenes->RemoveBeforeSwap(swapHook_);
  swapHook_ = 0;
  Singleton::OnDestroy();
}

std::string GameMaster::PathOf(const std::string& name) const { return Application::persistentDataPath + name; }

bool GameMaster::IsFileExists(const std::string& _name) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(_name), ec);
}

const std::filesystem::path& GameMaster::SavePathOf(const std::string& name) {
  const std::string& folder = Application::persistentDataPath;
  for (const SavePath& kept : savePaths_)
    if (kept.name == name && kept.folder == folder) return kept.path;
  // The older entry makes way (a name or the folder changed).
  std::swap(savePaths_[0], savePaths_[1]);
  SavePath& entry = savePaths_[1];
  entry.folder = folder;
  entry.name = name;
  entry.path = PathOf(name);
  return entry.path;
}

void GameMaster::WriteTo(const std::string& name, bool stampNow) {
  if (saving) return;
  // Another instance owns the folder: this one plays without saving.
  if (!DataFolderWritable()) return;
  saving = true;
  PlayerData& data = snapshot_;
  Save(data);
  if (!stampNow) data.lastSaveDate = lastSaveDate;
  if (starting_) {
    // A failed write keeps the previous file whole; the game goes on.
    if (WriteResult r = SavePlayerDataFile(PathOf(name), data); !r) Log::ErrorF("save failed: ", r.error);
  } else {
    try {
      if (!encoder_) encoder_ = std::make_unique<PlayerDataEncoder>();
      encoder_->Encode(data, bytes_);
      if (!writer_) writer_ = std::make_unique<BackgroundWriter>();
      writer_->SubmitCopy(SavePathOf(name), bytes_);
    } catch (const std::exception& e) {
      Log::ErrorF("save failed: cannot save ", PathOf(name), ": ", e.what());
    }
  }
  // The snapshot shares the record's collections: let them go.
  ForEachRecordField([&data](const auto& field) {
    if constexpr (requires { (data.*field.member).reset(); }) (data.*field.member).reset();
  });
  saving = false;
}

void GameMaster::Save() { WriteTo(fileName, true); }
void GameMaster::SaveBackUp() { WriteTo(fileNameBackup, true); }

void GameMaster::WaitForSaves() {
  if (writer_) writer_->Wait();
  LogFailedSaves();
}

void GameMaster::LogFailedSaves() {
  if (!writer_) return;
  for (const std::string& error : writer_->TakeErrors()) Log::ErrorF("save failed: ", error);
}

void GameMaster::Load() { LoadProgress(); }

bool GameMaster::LoadProgress() {
  if (!IsFileExists(fileName)) return false;
  try {
    Load(LoadPlayerDataFile(PathOf(fileName)));
    return true;
  } catch (const std::exception& e) {
    // The line must start with this text (support scripts look for it): no level prefix.
    Log::Info("========== Exception is : " + EscapeForLog(e.what()));
    lastSaveDate = DateTime::Now().AddDays(-10);
    LoadBackUp();
    return false;
  }
}

void GameMaster::LoadBackUp() { LoadBackUp(true); }

void GameMaster::LoadBackUp(bool takeFuture) {
  if (!IsFileExists(fileNameBackup)) return;
  PlayerData data;
  try {
    data = LoadPlayerDataFile(PathOf(fileNameBackup));
  } catch (const std::exception& e) {
    // An unreadable backup is no backup; the game goes on with what it has.
    Log::ErrorF("the backup save can't be read and is ignored: ", EscapeForLog(e.what()));
    return;
  }
  if (!(lastSaveDate < data.lastSaveDate)) return;
  if (!takeFuture && DateTime::Now().AddDays(kBackupFutureDays) < data.lastSaveDate) {
    Log::WarningF("the backup save is dated ", data.lastSaveDate.ToIsoString(),
                  ", ahead of the clock: the progress file is kept");
    return;
  }
  Load(data);
  Save();
}

void GameMaster::RemoveFile() {
  // A save still pending would bring a file back.
  if (writer_) writer_->Cancel();
  LogFailedSaves();
  std::error_code ec;
  if (IsFileExists(fileName)) std::filesystem::remove(PathOf(fileName), ec);
  if (IsFileExists(fileNameBackup)) std::filesystem::remove(PathOf(fileNameBackup), ec);
  if (_Instance == this) _Instance = nullptr;
  Destroy(gameObject());
}

void GameMaster::Save(PlayerData& data) const {
  ForEachRecordField([&data](const auto& field) {
    if constexpr (KindOf<decltype(field)> == FieldKind::Date)
      data.*field.member = DateTime::Now();
    else
      data.*field.member = *field.record;
  });
}

void GameMaster::Load(const PlayerData& data) {
  ForEachRecordField([&data](const auto& field) { *field.record = data.*field.member; });
}

void RegisterGameMasterTypes() {
  TypeRegistry::Instance()
      .Component<GameMaster>("GameMaster")
      .Field("fileName", &GameMaster::fileName)
      .Field("fileNameBackup", &GameMaster::fileNameBackup);
  MethodRegistry::Register<GameMaster>("RemoveFile", &GameMaster::RemoveFile);
}
