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
    // A new snapshot: every field at its snapshot initial value
    // (progress/PlayerDataFields.h), lastSaveDate the local time now.
    PlayerData();

    // Declaration order is the member order in the save file.
    std::int32_t money;
    std::int32_t level;
    std::int32_t score;
    std::int32_t currentFuelAmount;
    std::int32_t currentKill;
    std::shared_ptr<std::vector<std::int32_t>> inHandGuns;
    std::int32_t currentGunNumber;
    std::int32_t backPackFuelAmount;
    std::int32_t healthLevel;
    std::int32_t capLevel;
    std::int32_t minigunCount;
    std::shared_ptr<GunUpgradeMap> gunUpgrades;
    std::shared_ptr<std::vector<std::int32_t>> openPos;
    std::shared_ptr<FuelPileMap> fuelPilePos;
    bool caveDone;
    bool vibration;
    bool sfx;
    mf::DateTime lastSaveDate;

    // Same contents: collections compared by what they hold (a null one equals
    // only a null one), lastSaveDate by ticks and kind.
    friend bool operator==(const PlayerData& a, const PlayerData& b);
};
