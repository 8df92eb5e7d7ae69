/*
 * Turns a PlayerData into an object graph and the graph into bytes, and back. Both directions walk
 * the field table and choose how to handle a row by its FieldKind at compile time, so names and
 * order come from that one table. Reading checks class names, member sets and value types as it
 * fills the fields. PlayerDataEncoder keeps the last graph and overwrites its values when the next
 * snapshot has the same shape; that path depends on the object layout PlayerDataToGraph produces,
 * so the two must change together.
 */
#include "progress/PlayerDataCodec.h"

#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/storage/NrbfWriter.h"
#include "progress/PlayerDataFields.h"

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
const std::array<std::string_view, kRecordFieldCount>& Members()
{
    // Built from the table on the first call and then kept. The array has one slot per row, so a
    // new row is expected in files too.
    static const auto names = [] {
        std::array<std::string_view, kRecordFieldCount> list{};
        std::size_t i = 0;
        ForEachRecordField([&](const auto& field) { list[i++] = field.name; });
        return list;
    }();
    return names;
}

constexpr std::size_t kHeldGuns = 3;

// The members of `object` must be exactly `expected`, in any order, each once.
template <std::size_t N>
void ExpectMemberSet(const Object& object, const std::array<std::string_view, N>& expected, const std::string& what)
{
    const ClassInfo& info = *object.classInfo;
    // Missing names are looked for first. With all N distinct names present, a member count of N
    // leaves no room for extras, so the longer search runs only on a mismatch.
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
        // No name was unknown, so the surplus is a repeat: members power, craft, power against the
        // two expected names give a count of 3 and end here.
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

} // namespace

mf::nrbf::ReadLimits PlayerDataReadLimits()
{
    // The shifts give 4 MiB of input, 64 KiB for a string, 262,144 objects and 1,048,576 values.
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
    // Both checks come before the walk, which dereferences these two pointers without a test. The
    // maps are left out because a null map is written as a null member.
    if (!data.inHandGuns || data.inHandGuns->size() != kHeldGuns)
        throw NrbfError("PlayerData.inHandGuns must hold 3 gun numbers");
    if (!data.openPos)
        throw NrbfError("PlayerData.openPos is null");

    Graph graph;
    mf::nrbf::DotNetCollections collections(graph, names.dotnet);
    const auto gunValue = collections.ClassValue(names.gunDataClass, names.library);
    const auto intValue = collections.Int32Value();

    auto info = std::make_shared<ClassInfo>();
    info->name = names.playerDataClass;
    info->library = names.library;
    std::vector<Value> values;
    values.reserve(kRecordFieldCount);
    // Each row adds one name, one type and one value, so entry i of the three lists describes the
    // same field. Patch counts on this order when it indexes the root's values.
    ForEachRecordField([&](const auto& field) {
        constexpr FieldKind kind = KindOf<decltype(field)>;
        const auto& value = data.*field.member;
        info->memberNames.emplace_back(field.name);
        if constexpr (kind == FieldKind::Int32) {
            info->memberTypes.push_back(TypeRef::Primitive(PrimitiveType::Int32));
            values.emplace_back(value);
        } else if constexpr (kind == FieldKind::Bool) {
            info->memberTypes.push_back(TypeRef::Primitive(PrimitiveType::Boolean));
            values.emplace_back(value);
        } else if constexpr (kind == FieldKind::Date) {
            info->memberTypes.push_back(TypeRef::Primitive(PrimitiveType::DateTime));
            values.emplace_back(value);
        } else if constexpr (kind == FieldKind::HeldGuns) {
            info->memberTypes.push_back(TypeRef::PrimitiveArray(PrimitiveType::Int32));
            values.emplace_back(graph.AddArray(TypeRef::Primitive(PrimitiveType::Int32),
                                               std::vector<Value>(value->begin(), value->end())));
        } else if constexpr (kind == FieldKind::IntList) {
            info->memberTypes.push_back(collections.Int32ListType());
            values.emplace_back(collections.AddInt32List(*value));
        } else if constexpr (kind == FieldKind::GunMap) {
            info->memberTypes.push_back(collections.Int32DictionaryType(gunValue));
            // The type is already recorded, so a null map still has its dictionary type in the
            // class record. The return leaves the lambda for this row only; the walk goes on with
            // the next.
            if (!value) {
                values.emplace_back(mf::nrbf::Null{});
                return;
            }
            // One ClassInfo is shared by the GunData objects of this map. The order power, craft
            // has to match the values given to AddClass below and the indexes 0 and 1 in Patch.
            auto gunInfo = std::make_shared<ClassInfo>();
            gunInfo->name = names.gunDataClass;
            gunInfo->library = names.library;
            gunInfo->memberNames = {"power", "craft"};
            gunInfo->memberTypes = {TypeRef::Primitive(PrimitiveType::Int32), TypeRef::Primitive(PrimitiveType::Int32)};
            std::vector<std::pair<std::int32_t, Value>> entries;
            entries.reserve(value->size());
            for (const auto& [gun, upgrade] : *value)
                entries.emplace_back(gun, graph.AddClass(gunInfo, {upgrade.power, upgrade.craft}));
            values.emplace_back(collections.AddInt32Dictionary(gunValue, entries));
        } else {
            static_assert(kind == FieldKind::PileMap);
            info->memberTypes.push_back(collections.Int32DictionaryType(intValue));
            if (!value) {
                values.emplace_back(mf::nrbf::Null{});
                return;
            }
            std::vector<std::pair<std::int32_t, Value>> entries(value->begin(), value->end());
            values.emplace_back(collections.AddInt32Dictionary(intValue, entries));
        }
    });
    // The root goes in last because its values hold references to the objects added during the
    // walk. Its place is therefore read from graph.root, not assumed.
    graph.root = graph.AddClass(std::move(info), std::move(values));
    return graph;
}

PlayerData PlayerDataFromGraph(const Graph& graph, const PlayerDataNames& names, std::vector<std::string>* notes)
{
    const Object& root = graph.Root();
    if (root.kind != ObjectKind::Class)
        throw NrbfError(std::string("the root object is ") + (root.kind == ObjectKind::Array ? "an array" : "a string") +
                        ", not a " + names.playerDataClass);
    if (root.classInfo->name != names.playerDataClass)
        throw NrbfError("the root object is a " + root.classInfo->name + ", not a " + names.playerDataClass);
    // After this check a lookup by a table name finds its member, which is why the walk
    // dereferences root.Member without a test. A file lacking a field is refused, not filled with
    // a default.
    ExpectMemberSet(root, Members(), "PlayerData");

    PlayerData data;
    ForEachRecordField([&](const auto& field) {
        constexpr FieldKind kind = KindOf<decltype(field)>;
        const std::string what = "PlayerData." + std::string(field.name);
        const Value& member = *root.Member(field.name);
        auto& value = data.*field.member;
        if constexpr (kind == FieldKind::Int32) {
            value = Expect<std::int32_t>(member, what);
        } else if constexpr (kind == FieldKind::Bool) {
            value = Expect<bool>(member, what);
        } else if constexpr (kind == FieldKind::Date) {
            value = Expect<mf::DateTime>(member, what);
        } else if constexpr (kind == FieldKind::HeldGuns) {
            const Object& held = *mf::nrbf::ExpectObject(graph, member, ObjectKind::Array, what);
            auto guns = mf::nrbf::ReadInt32Array(held, what);
            // Other writers keep as many holders as they like: the game has
            // three, the ones missing are empty.
            if (guns.size() != kHeldGuns) {
                if (notes)
                    notes->push_back(what + " holds " + std::to_string(guns.size()) +
                                     " gun numbers; read as 3 holders");
                // Keeps the first three numbers or pads at the end: {4} becomes {4, -1, -1}, and
                // {0, 2, 5, 7} becomes {0, 2, 5}.
                guns.resize(kHeldGuns, -1);
            }
            value = std::make_shared<std::vector<std::int32_t>>(std::move(guns));
        } else if constexpr (kind == FieldKind::IntList) {
            const Object& list = *mf::nrbf::ExpectObject(graph, member, ObjectKind::Class, what);
            value = std::make_shared<std::vector<std::int32_t>>(
                mf::nrbf::ReadInt32List(graph, list, what, names.dotnet));
        } else if constexpr (kind == FieldKind::GunMap) {
            // A new PlayerData holds an empty map, so the field is cleared first; otherwise a null
            // member would return below and leave an empty map in its place.
            value = nullptr;
            const Object* map = mf::nrbf::ExpectObject(graph, member, ObjectKind::Class, what, true);
            if (!map)
                return;
            auto upgrades = std::make_shared<GunUpgradeMap>();
            for (const auto& [gun, entryValue] : mf::nrbf::ReadInt32Dictionary(graph, *map, what, names.dotnet)) {
                const std::string entryWhat = what + "[" + std::to_string(gun) + "]";
                const Object& entry = ExpectClassNamed(graph, entryValue, names.gunDataClass, entryWhat);
                ExpectMemberSet(entry, std::array<std::string_view, 2>{"power", "craft"}, entryWhat);
                GunData upgrade;
                upgrade.power = Expect<std::int32_t>(*entry.Member("power"), entryWhat + ".power");
                upgrade.craft = Expect<std::int32_t>(*entry.Member("craft"), entryWhat + ".craft");
                upgrades->emplace(gun, upgrade);
            }
            value = std::move(upgrades);
        } else {
            static_assert(kind == FieldKind::PileMap);
            value = nullptr;
            const Object* map = mf::nrbf::ExpectObject(graph, member, ObjectKind::Class, what, true);
            if (!map)
                return;
            auto piles = std::make_shared<FuelPileMap>();
            for (const auto& [pile, pileValue] : mf::nrbf::ReadInt32Dictionary(graph, *map, what, names.dotnet))
                piles->emplace(pile, Expect<std::int32_t>(pileValue, what + "[" + std::to_string(pile) + "]"));
            value = std::move(piles);
        }
    });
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

PlayerDataEncoder::PlayerDataEncoder(PlayerDataNames names) : names_(std::move(names)) {}

std::optional<PlayerDataEncoder::Shape> PlayerDataEncoder::ShapeOf(const PlayerData& data)
{
    // What PlayerDataToGraph refuses has no shape: it is built, and throws.
    if (!data.inHandGuns || data.inHandGuns->size() != kHeldGuns || !data.openPos)
        return std::nullopt;
    // Holds what decides which objects the graph has. A null map and an empty one both have size 0
    // but differ in the graph, as a null member and a dictionary object, hence the separate flags.
    Shape shape;
    shape.gunsNull = !data.gunUpgrades;
    shape.guns = data.gunUpgrades ? data.gunUpgrades->size() : 0;
    shape.pilesNull = !data.fuelPilePos;
    shape.piles = data.fuelPilePos ? data.fuelPilePos->size() : 0;
    shape.open = data.openPos->size();
    return shape;
}

void PlayerDataEncoder::Encode(const PlayerData& data, std::vector<std::uint8_t>& out)
{
    const std::optional<Shape> shape = ShapeOf(data);
    // Two empty optionals compare equal, so the first test is needed: without it, a snapshot that
    // has no shape could go to Patch before a graph exists.
    if (shape && shape == shape_) {
        Patch(data);
    } else {
        // Cleared before building, so that if PlayerDataToGraph throws, the next call builds
        // afresh. Going from two upgraded guns to three takes this branch; raising the power of
        // one of the two does not.
        shape_.reset();
        graph_ = PlayerDataToGraph(data, names_);
        shape_ = shape;
    }
    writer_.Write(graph_, out);
}

// Writes the snapshot's values into the kept graph, which PlayerDataToGraph
// built from a snapshot of the same shape: the objects are where it put them.
void PlayerDataEncoder::Patch(const PlayerData& data)
{
    auto& objects = graph_.objects;
    Object& root = objects[graph_.root.index];
    const auto objectAt = [&](const Value& value) -> Object& { return objects[std::get<ObjectRef>(value).index]; };
    // The KeyValuePair structs of a dictionary, in the order of its entries.
    const auto pairsOf = [&](const Value& value) -> std::vector<Value>& {
        // Call this only for a map that has entries: the member of a null map is no ObjectRef, and
        // std::get would throw.
        return objectAt(*objectAt(value).Member("KeyValuePairs")).values;
    };
    std::size_t i = 0;
    ForEachRecordField([&](const auto& field) {
        constexpr FieldKind kind = KindOf<decltype(field)>;
        const auto& value = data.*field.member;
        // Taken before any early return, so `i` moves on for null and empty maps too and keeps
        // step with the table.
        Value& member = root.values[i++];
        if constexpr (kind == FieldKind::Int32 || kind == FieldKind::Bool || kind == FieldKind::Date) {
            member = value;
        } else if constexpr (kind == FieldKind::HeldGuns) {
            std::vector<Value>& held = objectAt(member).values;
            for (std::size_t k = 0; k < kHeldGuns; ++k)
                held[k] = (*value)[k];
        } else if constexpr (kind == FieldKind::IntList) {
            // _items keeps its capacity for the same count: the rest stays zero.
            std::vector<Value>& items = objectAt(*objectAt(member).Member("_items")).values;
            for (std::size_t k = 0; k < value->size(); ++k)
                items[k] = (*value)[k];
        } else if constexpr (kind == FieldKind::GunMap) {
            // With the same shape, the graph already holds the same null or empty map, so there is
            // nothing to rewrite.
            if (!value || value->empty())
                return;
            std::vector<Value>& pairs = pairsOf(member);
            std::size_t k = 0;
            // std::map goes by ascending key, as it did when the graph was built, so entry k
            // belongs to pair k. Keys are rewritten too: when guns 1 and 4 become 2 and 4, the
            // size stays 2 and the first pair gets key 2.
            for (const auto& [gun, upgrade] : *value) {
                Object& pair = objectAt(pairs[k++]);
                pair.values[0] = gun;
                Object& gunData = objectAt(pair.values[1]);
                gunData.values[0] = upgrade.power;
                gunData.values[1] = upgrade.craft;
            }
        } else {
            static_assert(kind == FieldKind::PileMap);
            if (!value || value->empty())
                return;
            std::vector<Value>& pairs = pairsOf(member);
            std::size_t k = 0;
            for (const auto& [pile, amount] : *value) {
                Object& pair = objectAt(pairs[k++]);
                pair.values[0] = pile;
                // Unlike a gun upgrade, which is a separate object, the amount sits in the pair
                // itself and is overwritten there.
                pair.values[1] = amount;
            }
        }
    });
}

PlayerData DecodePlayerData(std::span<const std::uint8_t> bytes, const PlayerDataNames& names,
                            std::vector<std::string>* notes)
{
    // The limits apply while the bytes are parsed; the check against the PlayerData layout follows
    // on the finished graph.
    return PlayerDataFromGraph(mf::nrbf::ReadGraph(bytes, PlayerDataReadLimits()), names, notes);
}
