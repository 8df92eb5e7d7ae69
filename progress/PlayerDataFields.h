#pragma once
// The progress record's fields, listed once. Each row ties a PlayerData member
// (row order is the member order in the save file) to its GameMaster static,
// with the two sets of initial values and the per-field rules. Reset, the
// record <-> snapshot copies, the comparison, the save file codec and the JSON
// form all walk this table.
//
// Rules carried by the rows:
// - the record's initial values (before any file is read) and a new
//   snapshot's differ: `level` starts at 1 in the record and 0 in a snapshot;
// - the date (kind Date) is stamped with the current time when the record is
//   copied into a snapshot, copied as it stands the other way, and a new
//   snapshot holds the current time;
// - `perLevel` fields go back to their initial values at a level completion;
//   `backPackFuelAmount` is carried into the next level.

#include <cstdint>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "progress/GameMaster.h"
#include "progress/PlayerData.h"

// How a field is stored in the save file and the JSON form.
enum class FieldKind {
    Int32,    // int32 primitive
    Bool,     // boolean primitive
    Date,     // DateTime primitive
    HeldGuns, // int32 array of the three gun holders
    IntList,  // List<int>
    GunMap,   // Dictionary<int, GunData>
    PileMap,  // Dictionary<int, int>
};

template <class T, FieldKind K> struct RecordField {
    using Type = T;
    static constexpr FieldKind kind = K;
    std::string_view name;
    T PlayerData::*member;
    T* record;
    T recordInitial;
    T snapshotInitial;
    bool perLevel = false;
};

namespace record_fields {

using IntVector = std::vector<std::int32_t>;
using Held = std::shared_ptr<IntVector>;
using Guns = std::shared_ptr<GunUpgradeMap>;
using Piles = std::shared_ptr<FuelPileMap>;

template <FieldKind K> using Int = RecordField<std::int32_t, K>;

inline const auto& Table()
{
    using K = FieldKind;
    const auto held = [] { return std::make_shared<IntVector>(IntVector{0, -1, -1}); };
    static const auto table = std::make_tuple(
        Int<K::Int32>{"money", &PlayerData::money, &GameMaster::money, 0, 0},
        Int<K::Int32>{"level", &PlayerData::level, &GameMaster::level, 1, 0},
        Int<K::Int32>{"score", &PlayerData::score, &GameMaster::score, 0, 0},
        Int<K::Int32>{"currentFuelAmount", &PlayerData::currentFuelAmount, &GameMaster::currentFuelAmount, 0, 0, true},
        Int<K::Int32>{"currentKill", &PlayerData::currentKill, &GameMaster::currentKill, 0, 0, true},
        RecordField<Held, K::HeldGuns>{"inHandGuns", &PlayerData::inHandGuns, &GameMaster::inHandGuns, held(), held()},
        Int<K::Int32>{"currentGunNumber", &PlayerData::currentGunNumber, &GameMaster::currentGunNumber, 0, 0},
        Int<K::Int32>{"backPackFuelAmount", &PlayerData::backPackFuelAmount, &GameMaster::backPackFuelAmount, 0, 0},
        Int<K::Int32>{"healthLevel", &PlayerData::healthLevel, &GameMaster::healthLevel, 1, 1},
        Int<K::Int32>{"capLevel", &PlayerData::capLevel, &GameMaster::capLevel, 1, 1},
        Int<K::Int32>{"minigunCount", &PlayerData::minigunCount, &GameMaster::minigunCount, 0, 0},
        RecordField<Guns, K::GunMap>{"gunUpgrades", &PlayerData::gunUpgrades, &GameMaster::gunUpgrades,
                                     std::make_shared<GunUpgradeMap>(), std::make_shared<GunUpgradeMap>()},
        RecordField<Held, K::IntList>{"openPos", &PlayerData::openPos, &GameMaster::openPos,
                                      std::make_shared<IntVector>(), std::make_shared<IntVector>(), true},
        RecordField<Piles, K::PileMap>{"fuelPilePos", &PlayerData::fuelPilePos, &GameMaster::fuelPilePos,
                                       std::make_shared<FuelPileMap>(), std::make_shared<FuelPileMap>(), true},
        RecordField<bool, K::Bool>{"caveDone", &PlayerData::caveDone, &GameMaster::caveDone, false, false, true},
        RecordField<bool, K::Bool>{"vibration", &PlayerData::vibration, &GameMaster::vibration, true, true},
        RecordField<bool, K::Bool>{"sfx", &PlayerData::sfx, &GameMaster::sfx, true, true},
        RecordField<mf::DateTime, K::Date>{"lastSaveDate", &PlayerData::lastSaveDate, &GameMaster::lastSaveDate,
                                           mf::DateTime{}, mf::DateTime{}});
    return table;
}

} // namespace record_fields

inline constexpr std::size_t kRecordFieldCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(record_fields::Table())>>;

// Calls f(row) for every row, in file order.
template <class F> void ForEachRecordField(F&& f)
{
    std::apply([&](const auto&... row) { (f(row), ...); }, record_fields::Table());
}

// A value of its own for a field: collections are copied, not shared.
template <class T> T FreshValue(const T& value)
{
    if constexpr (requires { typename T::element_type; })
        return value ? std::make_shared<typename T::element_type>(*value) : nullptr;
    else
        return value;
}

// The kind of a row, as a constant: KindOf<decltype(row)>.
template <class Row> inline constexpr FieldKind KindOf = std::remove_cvref_t<Row>::kind;
