#pragma once
// The economy: money and its labels, the gun catalogue, the stat formulas,
// which zombie template to spawn, the new-gun notice, the input flag.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/Singleton.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Text;
}

// The stats of one gun variant (held by the variant's GunScript as `infos`).
struct GunInfo {
  int gunNumber = 0;
  std::string gunName;
  std::string gunDescription;
  mf::SpriteRef gunPic;
  float baseFireRate = 0.4f;
  float minFireRate = 0.2f;
  int baseGunPower = 15;
  float powerMultiplier = 1;
  int baseMoney = 100;
  int moneyMultiplier = 100;
  int bulletCount = 1;
  float range = 4;
  bool isHardGun = false;
  bool isDoubleGun = false;
};

// One catalogue row: the unlock level and the gun's variants.
struct GunArray {
  int unlockLevel = 1;
  std::vector<mf::TemplateRef> gunPrefab;
};

class GameController : public Singleton<GameController> {
 public:
  static inline GameController* _instance = nullptr;

  // Authored.
  std::vector<GunArray> guns;
  mf::TemplateRef miniGun;
  std::vector<mf::TemplateRef> enemyPrefab;
  std::vector<mf::TemplateRef> bigEnemyPrefab;
  std::vector<mf::Ref<mf::Text>> moneyTxts;

  bool playerCanMove = true;

  void Awake() override;
  void Start() override;
  void Update() override;

  void AddMoney(int _amount);
  bool SpendMoney(int _amount);
  void SetMoney();

  // Stats of gun `_num` at its current variant (its entry must exist).
  const GunInfo& GetGunInfo(int _num);
  // Template of gun `_num` at its current variant; empty when it has no entry.
  mf::TemplateRef GetGunWithNumber(int _num);
  mf::TemplateRef GetCurrentGun();
  int GetCurrentGunPower();
  int GetGunPowerWithNumber(int _num);
  // Gun `_num`'s upgrade level in the record (1 for a gun never upgraded),
  // without adding an entry; every reader of the level goes through it.
  static int GunUpgradeLevel(int _num);
  void UpgradeGun(int _num);
  void SetGun(int _holderNum);
  void SetHolders();

  int GetMaxHealth(int _adder);
  int GetPlayerMaxFuel(int _adder);
  int GetCarMaxFuel();
  mf::TemplateRef GetSimpleEnemy();
  mf::TemplateRef GetBossEnemy();
  void CheckNotif();
  bool IsPointerOverUIObject();

  // The GunInfo authored on a gun template's GunScript (read once, kept).
  static const GunInfo& InfoOfTemplate(const mf::TemplateRef& gun);

 private:
  std::set<std::pair<int, int>> variantWarned_;  // (gun, craft) fallbacks already logged
};

void RegisterGameControllerTypes();
