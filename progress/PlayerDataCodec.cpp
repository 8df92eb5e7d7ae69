#include "progress/PlayerDataCodec.h"

#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/storage/NrbfWriter.h"

using mf::nrbf::ClassInfo;
using mf::nrbf::Expect;
using mf::nrbf::Graph;
using mf::nrbf::NrbfError;
using mf::nrbf::Object;
using mf::nrbf::ObjectKind;
using mf::nrbf::ObjectRef;
using mf::nrbf::PrimitiveType;
using mf::nrbf::TypeRef;
using mf::nrbf::Value;

namespace {

// Member names of PlayerData in file order.
constexpr std::array<std::string_view, 18> kMembers = {
    "money",        "level",       "score",         "currentFuelAmount", "currentKill",  "inHandGuns",
    "currentGunNumber", "backPackFuelAmount", "healthLevel", "capLevel", "minigunCount", "gunUpgrades",
    "openPos",      "fuelPilePos", "caveDone",      "vibration",         "sfx",          "lastSaveDate"};

constexpr std::size_t kHeldGuns = 3;

// The members of `object` must be exactly `expected`, in any order, each once.
template <std::size_t N>
void ExpectMemberSet(const Object& object, const std::array<std::string_view, N>& expected, const std::string& what)
{
    const ClassInfo& info = *object.classInfo;
    for (std::string_view name : expected)
        if (!info.IndexOf(name))
            throw NrbfError(what + " has no member '" + std::string(name) + "'");
    if (info.memberNames.size() != N) {
        for (const std::string& name : info.memberNames) {
            bool known = false;
            for (std::string_view e : expected)
                known = known || name == e;
            if (!known)
                throw NrbfError(what + " has an unknown member '" + name + "'");
        }
        throw NrbfError(what + " names a member twice");
    }
}

const Object& ExpectClassNamed(const Graph& graph, const Value& value, const std::string& className,
                               const std::string& what)
{
    const Object& object = *mf::nrbf::ExpectObject(graph, value, ObjectKind::Class, what);
    if (object.classInfo->name != className)
        throw NrbfError(what + " should be a " + className + " but is a " + object.classInfo->name);
    return object;
}

std::int32_t Int32(const Object& o, std::string_view member)
{
    return Expect<std::int32_t>(mf::nrbf::ExpectMember(o, member, "PlayerData"), "PlayerData." + std::string(member));
}

bool Boolean(const Object& o, std::string_view member)
{
    return Expect<bool>(mf::nrbf::ExpectMember(o, member, "PlayerData"), "PlayerData." + std::string(member));
}

} // namespace

mf::nrbf::ReadLimits PlayerDataReadLimits()
{
    mf::nrbf::ReadLimits limits;
    limits.maxInputBytes = std::size_t{4} << 20;
    limits.maxStringBytes = std::size_t{64} << 10;
    limits.maxMembers = 256;
    limits.maxObjects = std::size_t{1} << 18;
    limits.maxValues = std::size_t{1} << 20;
    limits.maxDepth = 16;
    return limits;
}

Graph PlayerDataToGraph(const PlayerData& data, const PlayerDataNames& names)
{
    if (!data.inHandGuns || data.inHandGuns->size() != kHeldGuns)
        throw NrbfError("PlayerData.inHandGuns must hold 3 gun numbers");
    if (!data.openPos)
        throw NrbfError("PlayerData.openPos is null");

    Graph graph;
    mf::nrbf::DotNetCollections collections(graph, names.dotnet);
    const auto int32 = TypeRef::Primitive(PrimitiveType::Int32);
    const auto boolean = TypeRef::Primitive(PrimitiveType::Boolean);
    const auto gunValue = collections.ClassValue(names.gunDataClass, names.library);
    const auto intValue = collections.Int32Value();

    std::vector<Value> inHand(data.inHandGuns->begin(), data.inHandGuns->end());
    const ObjectRef inHandGuns = graph.AddArray(int32, std::move(inHand));

    Value gunUpgrades = mf::nrbf::Null{};
    if (data.gunUpgrades) {
        auto gunInfo = std::make_shared<ClassInfo>();
        gunInfo->name = names.gunDataClass;
        gunInfo->library = names.library;
        gunInfo->memberNames = {"power", "craft"};
        gunInfo->memberTypes = {int32, int32};
        std::vector<std::pair<std::int32_t, Value>> entries;
        entries.reserve(data.gunUpgrades->size());
        for (const auto& [gun, upgrade] : *data.gunUpgrades)
            entries.emplace_back(gun, graph.AddClass(gunInfo, {upgrade.power, upgrade.craft}));
        gunUpgrades = collections.AddInt32Dictionary(gunValue, entries);
    }

    const ObjectRef openPos = collections.AddInt32List(*data.openPos);

    Value fuelPilePos = mf::nrbf::Null{};
    if (data.fuelPilePos) {
        std::vector<std::pair<std::int32_t, Value>> entries(data.fuelPilePos->begin(), data.fuelPilePos->end());
        fuelPilePos = collections.AddInt32Dictionary(intValue, entries);
    }

    auto info = std::make_shared<ClassInfo>();
    info->name = names.playerDataClass;
    info->library = names.library;
    info->memberNames.assign(kMembers.begin(), kMembers.end());
    info->memberTypes = {int32, int32, int32, int32, int32,
                         TypeRef::PrimitiveArray(PrimitiveType::Int32),
                         int32, int32, int32, int32, int32,
                         collections.Int32DictionaryType(gunValue),
                         collections.Int32ListType(),
                         collections.Int32DictionaryType(intValue),
                         boolean, boolean, boolean,
                         TypeRef::Primitive(PrimitiveType::DateTime)};
    graph.root = graph.AddClass(
        std::move(info),
        {data.money, data.level, data.score, data.currentFuelAmount, data.currentKill, inHandGuns,
         data.currentGunNumber, data.backPackFuelAmount, data.healthLevel, data.capLevel, data.minigunCount,
         gunUpgrades, openPos, fuelPilePos, data.caveDone, data.vibration, data.sfx, data.lastSaveDate});
    return graph;
}

PlayerData PlayerDataFromGraph(const Graph& graph, const PlayerDataNames& names)
{
    const Object& root = graph.Root();
    if (root.kind != ObjectKind::Class)
        throw NrbfError(std::string("the root object is ") + (root.kind == ObjectKind::Array ? "an array" : "a string") +
                        ", not a " + names.playerDataClass);
    if (root.classInfo->name != names.playerDataClass)
        throw NrbfError("the root object is a " + root.classInfo->name + ", not a " + names.playerDataClass);
    ExpectMemberSet(root, kMembers, "PlayerData");

    PlayerData data;
    data.money = Int32(root, "money");
    data.level = Int32(root, "level");
    data.score = Int32(root, "score");
    data.currentFuelAmount = Int32(root, "currentFuelAmount");
    data.currentKill = Int32(root, "currentKill");

    const Object& held = *mf::nrbf::ExpectObject(graph, *root.Member("inHandGuns"), ObjectKind::Array,
                                                 "PlayerData.inHandGuns");
    auto inHandGuns = mf::nrbf::ReadInt32Array(held, "PlayerData.inHandGuns");
    if (inHandGuns.size() != kHeldGuns)
        throw NrbfError("PlayerData.inHandGuns holds " + std::to_string(inHandGuns.size()) + " gun numbers, not 3");
    data.inHandGuns = std::make_shared<std::vector<std::int32_t>>(std::move(inHandGuns));

    data.currentGunNumber = Int32(root, "currentGunNumber");
    data.backPackFuelAmount = Int32(root, "backPackFuelAmount");
    data.healthLevel = Int32(root, "healthLevel");
    data.capLevel = Int32(root, "capLevel");
    data.minigunCount = Int32(root, "minigunCount");

    data.gunUpgrades = nullptr;
    if (const Object* map = mf::nrbf::ExpectObject(graph, *root.Member("gunUpgrades"), ObjectKind::Class,
                                                   "PlayerData.gunUpgrades", true)) {
        auto upgrades = std::make_shared<GunUpgradeMap>();
        for (const auto& [gun, value] :
             mf::nrbf::ReadInt32Dictionary(graph, *map, "PlayerData.gunUpgrades", names.dotnet)) {
            const std::string what = "PlayerData.gunUpgrades[" + std::to_string(gun) + "]";
            const Object& entry = ExpectClassNamed(graph, value, names.gunDataClass, what);
            ExpectMemberSet(entry, std::array<std::string_view, 2>{"power", "craft"}, what);
            GunData upgrade;
            upgrade.power = Expect<std::int32_t>(*entry.Member("power"), what + ".power");
            upgrade.craft = Expect<std::int32_t>(*entry.Member("craft"), what + ".craft");
            upgrades->emplace(gun, upgrade);
        }
        data.gunUpgrades = std::move(upgrades);
    }

    const Object& list = *mf::nrbf::ExpectObject(graph, *root.Member("openPos"), ObjectKind::Class,
                                                 "PlayerData.openPos");
    data.openPos = std::make_shared<std::vector<std::int32_t>>(
        mf::nrbf::ReadInt32List(graph, list, "PlayerData.openPos", names.dotnet));

    data.fuelPilePos = nullptr;
    if (const Object* map = mf::nrbf::ExpectObject(graph, *root.Member("fuelPilePos"), ObjectKind::Class,
                                                   "PlayerData.fuelPilePos", true)) {
        auto piles = std::make_shared<FuelPileMap>();
        for (const auto& [pile, value] :
             mf::nrbf::ReadInt32Dictionary(graph, *map, "PlayerData.fuelPilePos", names.dotnet))
            piles->emplace(pile, Expect<std::int32_t>(value, "PlayerData.fuelPilePos[" + std::to_string(pile) + "]"));
        data.fuelPilePos = std::move(piles);
    }

    data.caveDone = Boolean(root, "caveDone");
    data.vibration = Boolean(root, "vibration");
    data.sfx = Boolean(root, "sfx");
    data.lastSaveDate = Expect<mf::DateTime>(*root.Member("lastSaveDate"), "PlayerData.lastSaveDate");
    return data;
}

void EncodePlayerData(const PlayerData& data, std::vector<std::uint8_t>& out, const PlayerDataNames& names)
{
    mf::nrbf::WriteGraph(PlayerDataToGraph(data, names), out);
}

std::vector<std::uint8_t> EncodePlayerData(const PlayerData& data, const PlayerDataNames& names)
{
    return mf::nrbf::WriteGraph(PlayerDataToGraph(data, names));
}

PlayerData DecodePlayerData(std::span<const std::uint8_t> bytes, const PlayerDataNames& names)
{
    return PlayerDataFromGraph(mf::nrbf::ReadGraph(bytes, PlayerDataReadLimits()), names);
}
