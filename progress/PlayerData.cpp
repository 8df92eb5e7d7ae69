#include "progress/PlayerData.h"

namespace {

template <typename T> bool SameContents(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

} // namespace

PlayerData::PlayerData() : lastSaveDate(mf::DateTime::Now()) {}

bool operator==(const PlayerData& a, const PlayerData& b)
{
    return a.money == b.money && a.level == b.level && a.score == b.score &&
           a.currentFuelAmount == b.currentFuelAmount && a.currentKill == b.currentKill &&
           SameContents(a.inHandGuns, b.inHandGuns) && a.currentGunNumber == b.currentGunNumber &&
           a.backPackFuelAmount == b.backPackFuelAmount && a.healthLevel == b.healthLevel &&
           a.capLevel == b.capLevel && a.minigunCount == b.minigunCount &&
           SameContents(a.gunUpgrades, b.gunUpgrades) && SameContents(a.openPos, b.openPos) &&
           SameContents(a.fuelPilePos, b.fuelPilePos) && a.caveDone == b.caveDone &&
           a.vibration == b.vibration && a.sfx == b.sfx && a.lastSaveDate == b.lastSaveDate &&
           a.lastSaveDate.Kind() == b.lastSaveDate.Kind();
}
