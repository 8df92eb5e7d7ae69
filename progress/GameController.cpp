#include "progress/GameController.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <unordered_map>

#include "game/Saturate.h"
#include "levels/LevelController.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "player/GunScript.h"
#include "player/PlayerController.h"
#include "progress/AbbrevationUtility.h"
#include "progress/GameMaster.h"
#include "ui/GunHolderButton.h"
#include "ui/InGameScript.h"
#include "ui/WindowManager.h"

using namespace mf;

namespace {

const GunInfo kNoGunInfo{};

std::shared_ptr<Sprite> PictureOf(const TemplateRef& gun) {
  const GunInfo& info = GameController::InfoOfTemplate(gun);
  return info.gunPic.empty() ? nullptr : SpriteLibrary::Find(info.gunPic.name);
}

// The catalogue entry of gun `num` at its current variant, or null (logged)
// when the record or the catalogue has no such gun. A variant the catalogue
// lacks shows the basic one, said once per gun and variant in `warned`.
const TemplateRef* VariantOf(const std::vector<GunArray>& guns, int num, bool logMissingEntry,
                             std::set<std::pair<int, int>>& warned) {
  auto& upgrades = *GameMaster::gunUpgrades;
  auto it = upgrades.find(num);
  if (it == upgrades.end()) {
    if (logMissingEntry) Log::ErrorF("GameController: gun ", num, " has no upgrade entry in the record");
    return nullptr;
  }
  if (num < 0 || num >= static_cast<int>(guns.size())) {
    Log::ErrorF("GameController: gun ", num, " is not in the catalogue (", guns.size(), " guns)");
    return nullptr;
  }
  const auto& variants = guns[static_cast<size_t>(num)].gunPrefab;
  int craft = it->second.craft;
  if (craft >= 0 && craft < static_cast<int>(variants.size())) return &variants[static_cast<size_t>(craft)];
  if (variants.empty()) {
    Log::ErrorF("GameController: gun ", num, " has no variants");
    return nullptr;
  }
  if (warned.insert({num, craft}).second)
    Log::WarningF("GameController: gun ", num, " has no variant ", craft, " (", variants.size(),
                  " variants); variant 0 is shown");
  return &variants[0];
}

PlayerController* CurrentPlayer() {
  LevelController* lc = LevelController::_instance;
  return lc ? lc->currentPlayer.Get() : nullptr;
}

}  // namespace

// --- lifecycle -------------------------------------------------------------------

void GameController::Awake() {
  Claim();
  Application::vSyncCount = 0;
}

void GameController::Start() {
  SetMoney();
  SetHolders();
}

void GameController::Update() {
  if (Application::targetFrameRate < 60) Application::targetFrameRate = 60;

  if (Input::GetKeyDown(KeyCode::P)) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, Time::time);
    std::string name = std::string(buf, res.ptr) + ".png";
    std::string path = (std::filesystem::path(Application::persistentDataPath) / name).string();
    auto* renderer = gameObject()->engine().FindSystem<RenderSystem>();
    if (renderer && renderer->HasGraphics()) renderer->RequestScreenshot(path);
    else Log::WarningF("screenshot ", path, ": no renderer draws in this run; not taken");
  }
  if (Input::GetKeyDown(KeyCode::A)) AddMoney(1000);
}

// --- money -----------------------------------------------------------------------

void GameController::AddMoney(int _amount) {
  GameMaster::money = SaturatingAdd(GameMaster::money, _amount);
  SetMoney();

  if (GameMaster::level != 1 || GameMaster::money <= 200 || GunUpgradeLevel(0) != 1) return;
  if (PlayerController* player = CurrentPlayer()) player->Guide({-4, 0, -4});
}

bool GameController::SpendMoney(int _amount) {
  if (GameMaster::money < _amount) return false;
  GameMaster::money = ClampToInt32(std::int64_t{GameMaster::money} - _amount);
  SetMoney();
  return true;
}

void GameController::SetMoney() {
  std::string label = AbbrevationUtility::AbbreviateNumber(static_cast<int>(GameMaster::money));
  for (auto& t : moneyTxts)
    if (Text* txt = t.Get()) txt->text(label);
}

// --- guns ------------------------------------------------------------------------

const GunInfo& GameController::GetGunInfo(int _num) {
  const TemplateRef* gun = VariantOf(guns, _num, true, variantWarned_);
  return gun ? InfoOfTemplate(*gun) : kNoGunInfo;
}

TemplateRef GameController::GetGunWithNumber(int _num) {
  const TemplateRef* gun = VariantOf(guns, _num, false, variantWarned_);
  return gun ? *gun : TemplateRef{};
}

TemplateRef GameController::GetCurrentGun() {
  if (LevelController::_instance && LevelController::_instance->onMiniGun) return miniGun;
  int num = GameMaster::currentGunNumber;
  if (!GameMaster::gunUpgrades->count(num)) (*GameMaster::gunUpgrades)[num] = GunData{};
  return GetGunWithNumber(num);
}

int GameController::GetCurrentGunPower() { return GetGunPowerWithNumber(GameMaster::currentGunNumber); }

int GameController::GetGunPowerWithNumber(int _num) { return GunUpgradeLevel(_num); }

int GameController::GunUpgradeLevel(int _num) {
  auto it = GameMaster::gunUpgrades->find(_num);
  // A gun with no entry has never been upgraded; reading it must not add one.
  return it == GameMaster::gunUpgrades->end() ? GunData{}.power : it->second.power;
}

void GameController::UpgradeGun(int _num) {
  int& power = (*GameMaster::gunUpgrades)[_num].power;
  power = SaturatingAdd(power, 1);
}

void GameController::SetGun(int _holderNum) {
  const auto& hands = *GameMaster::inHandGuns;
  if (_holderNum < 0 || _holderNum >= static_cast<int>(hands.size())) {
    Log::ErrorF("GameController::SetGun: no holder ", _holderNum);
    return;
  }
  int g = hands[static_cast<size_t>(_holderNum)];
  if (g < 0) return;  // an empty holder
  GameMaster::currentGunNumber = g;
  if (PlayerController* player = CurrentPlayer()) player->SetGun(_holderNum);
  SetHolders();
}

void GameController::SetHolders() {
  WindowManager* wm = WindowManager::_instance;
  InGameScript* panel = wm ? wm->inGamePanel.Get() : nullptr;
  if (!panel) return;
  const auto& hands = *GameMaster::inHandGuns;
  auto holder = [&](size_t i) { return i < panel->gunHolders.size() ? panel->gunHolders[i].Get() : nullptr; };
  int first = hands.size() > 0 ? hands[0] : -1;
  int second = hands.size() > 1 ? hands[1] : -1;
  if (GunHolderButton* b = holder(0)) b->SetBtn(PictureOf(GetGunWithNumber(first)));
  if (GunHolderButton* b = holder(1)) {
    if (second < 0) {
      b->gameObject()->SetActive(false);
    } else {
      b->gameObject()->SetActive(true);
      b->SetBtn(PictureOf(GetGunWithNumber(second)));
    }
  }
}

// --- stat formulas -----------------------------------------------------------------

// In 64 bits and clamped: the levels come from the save file.
int GameController::GetMaxHealth(int _adder) {
  return ClampToInt32(3 * (std::int64_t{GameMaster::healthLevel} + _adder) + 97);
}

int GameController::GetPlayerMaxFuel(int _adder) {
  return ClampToInt32(4 * (std::int64_t{GameMaster::capLevel} + _adder) + 96);
}

int GameController::GetCarMaxFuel() {
  if (GameMaster::level == 1) return 300;
  if (GameMaster::level == 3) return 700;
  return 1000;
}

// --- zombie templates --------------------------------------------------------------

TemplateRef GameController::GetSimpleEnemy() {
  if (enemyPrefab.empty()) {
    Log::Error("GameController: no zombie templates (enemyPrefab is empty)");
    return {};
  }
  if (Random::value() >= 0.3f) return enemyPrefab[0];
  int m = std::min(GameMaster::level / 2 + 1, static_cast<int>(enemyPrefab.size()));
  float r = static_cast<float>(GameMaster::currentFuelAmount) / static_cast<float>(GetCarMaxFuel());
  if (r <= 0.35f) return enemyPrefab[0];
  return enemyPrefab[static_cast<size_t>(Random::Range(0, m))];
}

TemplateRef GameController::GetBossEnemy() {
  if (bigEnemyPrefab.empty()) {
    Log::Error("GameController: no boss templates (bigEnemyPrefab is empty)");
    return {};
  }
  int m = std::min(GameMaster::level / 3, static_cast<int>(bigEnemyPrefab.size()));
  if (m <= 0) return bigEnemyPrefab[0];
  return bigEnemyPrefab[static_cast<size_t>(Random::Range(0, m))];
}

// --- notices, pointer ----------------------------------------------------------------

void GameController::CheckNotif() {
  if (GameMaster::level < 2) return;
  const auto& hands = *GameMaster::inHandGuns;
  int first = hands.size() > 0 ? hands[0] : -1;
  int second = hands.size() > 1 ? hands[1] : -1;
  for (size_t i = 0; i < guns.size(); ++i) {
    int num = static_cast<int>(i);
    if (guns[i].unlockLevel != GameMaster::level || num == first || num == second) continue;
    std::shared_ptr<Sprite> pic = guns[i].gunPrefab.empty() ? nullptr : PictureOf(guns[i].gunPrefab[0]);
    if (WindowManager::_instance) WindowManager::_instance->ShowNotif(pic);
    return;
  }
}

bool GameController::IsPointerOverUIObject() { return EventSystem::IsPointerOverGameObject(); }

// --- catalogue entries of templates ----------------------------------------------------

const GunInfo& GameController::InfoOfTemplate(const TemplateRef& gun) {
  const Template* t = gun.get();
  if (!t) return kNoGunInfo;
  const TypeInfo* gunType = TypeRegistry::Instance().Find(typeid(GunScript));
  const ComponentDesc* desc = nullptr;
  if (gunType)
    for (auto& c : t->root.components)
      if (c.type && c.type->IsA(gunType)) {
        desc = &c;
        break;
      }
  const nlohmann::json* authored = nullptr;
  if (desc)
    if (auto f = desc->fields.find("infos"); f != desc->fields.end()) authored = &*f;

  // Kept per template; the authored value is compared too, so that another
  // template made later at a freed template's address is read anew.
  struct Entry {
    bool hasGunScript = false;
    nlohmann::json authored;
    GunInfo info;
  };
  static std::unordered_map<const Template*, Entry> cache;
  nlohmann::json key = authored ? *authored : nlohmann::json();
  if (auto it = cache.find(t);
      it != cache.end() && it->second.hasGunScript == (desc != nullptr) && it->second.authored == key)
    return it->second.info;

  Entry e{desc != nullptr, key, {}};
  if (!desc) {
    Log::ErrorF(t->file, ": template \"", t->name, "\" has no GunScript on its root; its gun stats are the defaults");
  } else if (authored) {
    ReadContext ctx;
    ctx.path = desc->jsonPath + "/infos";
    ctx.findTemplate = [](std::string_view n) { return Assets::FindTemplate(n); };
    try {
      FieldCodec<GunInfo>::Read(e.info, *authored, ctx);
    } catch (const ContentError& err) {
      Log::ErrorF(t->file, ": ", err.path(), ": ", err.reason());
      e.info = GunInfo{};
    }
  }
  Entry& slot = cache[t];
  slot = std::move(e);
  return slot.info;
}

// --- registration ---------------------------------------------------------------------

void RegisterGameControllerTypes() {
  auto& reg = TypeRegistry::Instance();
  reg.Struct<GunInfo>("GunInfo")
      .Field("gunNumber", &GunInfo::gunNumber)
      .Field("gunName", &GunInfo::gunName)
      .Field("gunDescription", &GunInfo::gunDescription)
      .Field("gunPic", &GunInfo::gunPic)
      .Field("baseFireRate", &GunInfo::baseFireRate)
      .Field("minFireRate", &GunInfo::minFireRate)
      .Field("baseGunPower", &GunInfo::baseGunPower)
      .Field("powerMultiplier", &GunInfo::powerMultiplier)
      .Field("baseMoney", &GunInfo::baseMoney)
      .Field("moneyMultiplier", &GunInfo::moneyMultiplier)
      .Field("bulletCount", &GunInfo::bulletCount)
      .Field("range", &GunInfo::range)
      .Field("isHardGun", &GunInfo::isHardGun)
      .Field("isDoubleGun", &GunInfo::isDoubleGun);
  reg.Struct<GunArray>("GunArray")
      .Field("unlockLevel", &GunArray::unlockLevel)
      .Field("gunPrefab", &GunArray::gunPrefab);
  reg.Component<GameController>("GameController")
      .Field("guns", &GameController::guns)
      .Field("miniGun", &GameController::miniGun)
      .Field("enemyPrefab", &GameController::enemyPrefab)
      .Field("bigEnemyPrefab", &GameController::bigEnemyPrefab)
      .Field("moneyTxts", &GameController::moneyTxts);
}
