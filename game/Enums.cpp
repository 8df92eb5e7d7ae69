#include "game/Enums.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/tween/Ease.h"

const char* PowerUpModelName(PowerUpModel m) {
  switch (m) {
    case PowerUpModel::firerate: return "firerate";
    case PowerUpModel::mine: return "mine";
    case PowerUpModel::health: return "health";
    case PowerUpModel::miniGun: return "miniGun";
  }
  return "unknown";
}

void RegisterGameEnums() {
  using mf::EnumRegistry;
  EnumRegistry::Register<GunModel>({{"rifle", GunModel::rifle}, {"colt", GunModel::colt},
                                    {"shotgun", GunModel::shotgun}, {"sniper", GunModel::sniper},
                                    {"uzi", GunModel::uzi}, {"rpg", GunModel::rpg}, {"minigun", GunModel::minigun}});
  EnumRegistry::Register<LevelModel>({{"simple", LevelModel::simple}, {"inside", LevelModel::inside},
                                      {"rescue", LevelModel::rescue}, {"carDriving", LevelModel::carDriving}});
  EnumRegistry::Register<PowerUpModel>({{"firerate", PowerUpModel::firerate}, {"mine", PowerUpModel::mine},
                                        {"health", PowerUpModel::health}, {"miniGun", PowerUpModel::miniGun}});
  EnumRegistry::Register<PowerUpCarModel>({{"grinder", PowerUpCarModel::grinder}});
  EnumRegistry::Register<CollectiblesEnum>({{"coin", CollectiblesEnum::coin}, {"fuel", CollectiblesEnum::fuel}});
  // The eases authored on the motion helpers, by their engine names.
  std::vector<std::pair<std::string, mf::Ease>> eases;
  for (mf::Ease e : {mf::Ease::Linear, mf::Ease::InSine, mf::Ease::OutSine, mf::Ease::InOutSine, mf::Ease::OutBack,
                     mf::Ease::OutElastic, mf::Ease::Punch})
    eases.emplace_back(std::string(mf::EaseName(e)), e);
  EnumRegistry::Register<mf::Ease>(std::move(eases));
  EnumRegistry::Register<TapticModel>({{"heavy", TapticModel::heavy}, {"medium", TapticModel::medium},
                                       {"light", TapticModel::light}, {"success", TapticModel::success},
                                       {"warning", TapticModel::warning}, {"error", TapticModel::error}});
}
