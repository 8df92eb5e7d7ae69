#pragma once
// The snapshot of the progress record kept in the save files, and the small
// records it holds. Plain classes with public fields.
//
// The collections are held through shared pointers: copying the record into a
// snapshot copies these references, not the contents, and copying a snapshot
// into the record hands its collections over. A copy of a PlayerData therefore
// shares its collections with the original.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/storage/DateTime.h"

class GunData {
public:
    std::int32_t power = 1; // upgrade level; 1 is not upgraded
    std::int32_t craft = 0; // variant index in the gun's template list

    bool operator==(const GunData&) const = default;
};

class FuelPile {
public:
    std::int32_t number = 0;
    std::int32_t amount = 100;

    bool operator==(const FuelPile&) const = default;
};

using GunUpgradeMap = std::map<std::int32_t, GunData>;
using FuelPileMap = std::map<std::int32_t, std::int32_t>;

class PlayerData {
public:
    // A new snapshot: the defaults below, lastSaveDate the local time now.
    PlayerData();

    // Declaration order is the member order in the save file.
    std::int32_t money = 0;
    std::int32_t level = 0;
    std::int32_t score = 0;
    std::int32_t currentFuelAmount = 0;
    std::int32_t currentKill = 0;
    std::shared_ptr<std::vector<std::int32_t>> inHandGuns =
        std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{0, -1, -1});
    std::int32_t currentGunNumber = 0;
    std::int32_t backPackFuelAmount = 0;
    std::int32_t healthLevel = 1;
    std::int32_t capLevel = 1;
    std::int32_t minigunCount = 0;
    std::shared_ptr<GunUpgradeMap> gunUpgrades = std::make_shared<GunUpgradeMap>();
    std::shared_ptr<std::vector<std::int32_t>> openPos = std::make_shared<std::vector<std::int32_t>>();
    std::shared_ptr<FuelPileMap> fuelPilePos = std::make_shared<FuelPileMap>();
    bool caveDone = false;
    bool vibration = true;
    bool sfx = true;
    mf::DateTime lastSaveDate;

    // Same contents: collections compared by what they hold (a null one equals
    // only a null one), lastSaveDate by ticks and kind.
    friend bool operator==(const PlayerData& a, const PlayerData& b);
};
